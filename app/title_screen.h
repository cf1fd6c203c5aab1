// The graphics title screen: title, clock picture and credit, "PRESS A KEY" after two seconds,
// then one key; graphics is closed again when it returns.
#pragma once

void show_title_screen();
