// Where the text screen stands in a terminal, with no I/O of its own. A terminal of 80 x 20 is
// enough, so that an 80 x 24 terminal split by a multiplexer's status line or a pane border still
// shows the program: the 25 rows of the text screen are centred when they fit, and in fewer lines
// the view follows the cursor, showing the first rows until the cursor goes below the last row
// shown, then the rows up to the cursor's. The program writes on a row only by going there, so
// nothing it writes is hidden while it is being written, and the prompt (rows 2 to 21) shows
// whole in 20 lines.
#pragma once

namespace pc {

constexpr int least_columns = 80;
constexpr int least_lines = 20;

struct text_view {
  int top, left;  // where the first row shown stands in the terminal, 0-based
  int first_row;  // the first text row shown, 0-based
  int rows;       // how many rows are shown
};

// The view of the text screen in a terminal of columns x lines, at least the least size, with
// the cursor on cursor_row (0-based).
text_view text_view_of(int columns, int lines, int cursor_row);

}  // namespace pc
