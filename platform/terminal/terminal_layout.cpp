/*
 * Works out the view from its arguments alone, keeping no state.
 */
#include "terminal_layout.h"

#include <algorithm>

#include "machine.h"

namespace pc {

text_view text_view_of(int columns, int lines, int cursor_row) {
  const int rows = std::min(lines, text_rows);
  const int hidden = text_rows - rows;
  // In 20 lines with the cursor on row 22, first_row is 3.
  return {(lines - rows) / 2, (columns - text_columns) / 2,
          std::clamp(cursor_row - rows + 1, 0, hidden), rows};
}

}  // namespace pc
