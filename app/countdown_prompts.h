// The countdown screen's two prompts, written once: the program draws them, and the platform
// reads them back from the screen to tell the run's state (platform/core/run_watch.cpp includes
// this file, and nothing else of app/), so a prompt changed here changes both.
#pragma once

constexpr char stop_prompt[] = "Press a key to stop timer";
constexpr char reset_prompt[] = "Press a key to reset timer";
