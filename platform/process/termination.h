// How signals end the program. SIGINT, SIGTERM and SIGHUP ask it to end: a handler records the
// signal and wakes whatever waits on termination_wake_fd, and the platform ends the process at
// its next wait or poll, with 128 + the signal number. A program that has not ended five seconds
// later (stuck in a library call) is ended by the signal's default action. Every other signal
// whose default action ends the process (faults, SIGQUIT, SIGABRT, SIGUSR1, SIGXCPU, the
// real-time signals and the rest) ends it by that action, at once. Before any such ending a
// presenter's emergency restore puts its device back. A fault the program itself caused is left
// to recur where it happened, under whatever handled it before (a sanitizer's report).
#pragma once

namespace pc {

void install_termination_handlers();

// The signal that asked the program to end, or 0.
int termination_signal();

// Becomes readable once such a signal has arrived, so a presenter waiting on file descriptors
// wakes for it; -1 before install_termination_handlers.
int termination_wake_fd();

// Gives the wake descriptors back, for a presenter that has none left for its device: a
// termination signal then only interrupts the wait it comes in, as where no pipe could be made.
void give_up_termination_wake();

// Puts the presenter's device back as it was found, from inside a signal handler: it must be
// async-signal-safe and never block. It runs at most once; nullptr takes it away.
void set_emergency_restore(void (*restore)());

// Marks where the program writes to a device that may stop taking output (a terminal that no
// longer reads): a termination signal that arrives meanwhile ends the process at once, after the
// emergency restore, instead of waiting for a write that may never return. begin gives false,
// and marks nothing, when such a signal has already come: the write is not worth making, since
// the program ends at its next wait.
bool begin_blocking_output();
void end_blocking_output();

}  // namespace pc
