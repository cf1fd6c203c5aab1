// Where the text screen stands in a terminal, with no I/O of its own. A terminal of 80 x 24,
// the size most open at, is enough: the 25 rows of the text screen are centred when they fit,
// and in 24 lines the view follows the cursor, showing rows 1 to 24 until the cursor goes down
// to row 25, then rows 2 to 25. The program writes on row 25 only by going there, so nothing it
// writes is hidden while it is being written.
#pragma once

namespace pc {

constexpr int least_columns = 80;
constexpr int least_lines = 24;

struct text_view {
  int top, left;  // where the first row shown stands in the terminal, 0-based
  int first_row;  // the first text row shown, 0-based
  int rows;       // how many rows are shown
};

// The view of the text screen in a terminal of columns x lines, at least the least size, with
// the cursor on cursor_row (0-based).
text_view text_view_of(int columns, int lines, int cursor_row);

}  // namespace pc
