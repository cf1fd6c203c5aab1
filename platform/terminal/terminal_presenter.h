// The program in a text terminal, through ncurses, for machines without a display.
//
// Text mode shows the 80 x 25 cells centred, in the terminal's 16 colours, with its blink and
// cursor; in fewer than 25 lines the view follows the cursor. Graphics mode shows the screen
// shrunk to the largest 4:3 area in cells (braille where the terminal can show it). A terminal
// smaller than 80 x 20 shows what size is needed until it grows, while the program goes on
// unseen. Keys come decoded from the terminal's bytes; sound goes through SDL audio, and rings the
// terminal's bell at the start of each cue when there is no audio device or the program runs over
// SSH, where the audio device is the far machine's. Whichever way the program ends, suspends or
// loses its terminal, the terminal is left as it was found.
//
// The parts: terminal_look (the cells' colours and characters), terminal_cells and
// terminal_scale (the graphics screen in cells), terminal_readout (the countdown drawn large in
// coarse cells), terminal_graphics_mode (whether the terminal draws sixel or kitty images) and
// terminal_image (the graphics screen as those images), terminal_layout (where the text screen
// stands), terminal_screen (all of it drawn through ncurses), terminal_modes (the terminal's
// modes and signals), terminal_keys (its bytes as the PC's key codes) and held_errors (standard
// error kept off the screen); this presenter joins them to the machine's waits, speaker and
// ending.
#pragma once

#include <cstdint>

#include "presenter.h"

namespace pc {

// How a terminal is to show the graphics screens: as its own answers say (automatic), or a way
// asked for by name.
enum class graphics_request { automatic, cells, sixel, kitty };

// Why a terminal on both standard descriptors could not be taken over, where its look alone
// does not tell.
enum class terminal_refusal : uint8_t { none, unknown_type, no_descriptors };

// Takes over the terminal on standard input and output; nullptr when they are not a terminal,
// or one that cannot address its cursor or show colours. Graphics screens are drawn in the
// terminal's pixels when it draws sixel or kitty images (or when asked to), else in cells.
const presenter* open_terminal_presenter(graphics_request graphics = graphics_request::automatic);

// Why the last open_terminal_presenter gave nullptr, where the descriptors and TERM do not show it.
terminal_refusal last_terminal_refusal();

}  // namespace pc
