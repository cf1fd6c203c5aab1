// Requests from outside to end the program (SIGINT, SIGTERM, SIGHUP): a handler records the
// signal and wakes whatever waits on termination_wake_fd; the platform ends the process at its
// next wait or poll, with 128 + the signal number. A program that has not ended five seconds
// later (stuck in a library call) is ended by the signal's default action.
#pragma once

namespace pc {

void install_termination_handlers();

// The signal that asked the program to end, or 0.
int termination_signal();

// Becomes readable once such a signal has arrived, so a presenter waiting on file descriptors
// wakes for it; -1 before install_termination_handlers.
int termination_wake_fd();

}  // namespace pc
