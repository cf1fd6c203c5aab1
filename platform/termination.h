// Requests from outside to end the program (SIGINT, SIGTERM, SIGHUP): a handler records the
// signal, and the platform acts on it at its next wait or poll by ending the process with
// 128 + the signal number, after silencing the speaker and closing the output.
#pragma once

namespace pc {

void install_termination_handlers();

// The signal that asked the program to end, or 0.
int termination_signal();

// Becomes readable once such a signal has arrived, so a presenter waiting on file descriptors
// wakes for it; -1 before install_termination_handlers.
int termination_wake_fd();

// Ends the process if a signal asked for it.
void honour_termination();

}  // namespace pc
