// Standard error kept off the terminal while the program shows on it. What libraries write there
// (a sound server's warnings, say) would land among the program's cells; instead it goes to a
// pipe the program drains as it waits, and is written to standard error, as it came, once the
// terminal is given back. Only a standard error that is a terminal is held: one sent to a file or
// a pipe already lands nowhere on the screen.
//
// Up to held_errors_capacity bytes are kept; past that, only their count, told after them. The
// pipe's writing end does not block, so that a library that writes more than the pipe holds
// between two waits loses its words rather than stopping the program. In a build with the
// sanitizers, their report of a fault is handed on as the process dies.
#pragma once

#include <cstddef>

namespace pc {

constexpr size_t held_errors_capacity = size_t{64} * 1024;

// Starts holding standard error; false (and nothing changed) when it is no terminal or no pipe
// can be had.
bool hold_standard_error();

// The pipe's reading end, for a wait to watch; -1 when standard error is not held.
int held_errors_fd();

// Keeps what has arrived on the pipe.
void take_held_errors();

// Puts standard error back and writes what was kept to it.
void release_standard_error();

}  // namespace pc
