// The program's entry point: seeds the random numbers from the calendar clock, shows the title
// screen, then configures and runs the countdown until ESC ends the process.
#pragma once

[[noreturn]] void run_program();
