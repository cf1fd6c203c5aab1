// The machine's screen drawn into the terminal's cells through ncurses: the colour pairs, each
// cell written only when its look changed, the cursor, and the three things a terminal shows:
// the text screen in its view, the graphics screen in cells, and the message that asks for a
// larger terminal. What reaches the terminal is written by the caller's refresh.
#pragma once

#include "machine.h"
#include "terminal_cells.h"
#include "terminal_layout.h"

namespace pc {

// Sets up the colour pairs of a terminal with `colors` colours (8 or 16).
void set_up_screen_colors(int colors);

// Starts the next picture on a blank terminal of columns x lines; `unknown` when what the
// terminal shows may not be what ncurses thinks, so that all of it is written again.
void clear_screen(int columns, int lines, bool unknown);

void draw_message();
void draw_text(const machine& m, const text_view& view, int cursor_row, bool unicode);
// The graphics screen in cells of `style`, its texts written over it as the terminal's
// characters (terminal_words.h; `unicode` as for the text screen); `whole` when none of the last
// picture's cells can be kept, otherwise only what changed since is shrunk again.
void draw_cells(const machine& m, cell_style style, bool unicode, bool whole);

// The cursor's state is unknown again, as after the terminal was given back.
void forget_cursor();

}  // namespace pc
