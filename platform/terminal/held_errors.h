// Standard error kept off the terminal while the program shows on it. What libraries write there
// (a sound server's warnings, say) would land among the program's cells; instead it goes to a
// pipe that a thread of its own drains as it fills, and is written to standard error, as it came,
// once the terminal is given back. Only a standard error that is a terminal is held: one sent to
// a file or a pipe already lands nowhere on the screen.
//
// A writer never gets an error and never waits longer than the drain takes: up to
// held_errors_capacity bytes are kept, and past that only their count, told after them. At every
// ending, by a fatal signal too, what was held is written out once the terminal is restored. In
// a build with the sanitizers, their report of a fault is handed on as the process dies.
#pragma once

#include <cstddef>

namespace pc {

constexpr size_t held_errors_capacity = size_t{64} * 1024;

// Starts holding standard error; false (and nothing changed) when it is no terminal or no pipe
// or thread can be had.
bool hold_standard_error();

// Puts standard error back and writes what was kept to it, and how much was not. Safe in a
// signal handler, and to call again: only the first call of a hold does anything. A terminal
// that takes none of it for half a second is not waited for.
void release_standard_error();

}  // namespace pc
