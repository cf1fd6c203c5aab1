// The program in a text terminal, through ncurses, for machines without a display.
#pragma once

#include "presenter.h"

namespace pc {

// Takes over the terminal on standard input and output; nullptr when they are not a terminal.
const presenter* open_terminal_presenter();

}  // namespace pc
