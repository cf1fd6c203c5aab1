/*
 * Checks where a PC text screen lands in a terminal, and which rows stay visible when the terminal
 * has fewer than 25 lines.
 */
#include "terminal_layout.h"

#include <gtest/gtest.h>

namespace {

// Rows and cursor rows 0-based: row 24 is the text screen's 25th.
TEST(TerminalLayout, TextViewCentresOrFollowsTheCursor) {
  struct view_case {
    int columns, lines, cursor_row;
    pc::text_view expected;
  };
  // Expected reads top, left, first_row, rows: 100 x 31 halves its spare 20 columns and 6 lines
  // into left 10 and top 3.
  const view_case cases[] = {
      {80, 25, 24, {0, 0, 0, 25}},   {100, 31, 24, {3, 10, 0, 25}}, {80, 24, 0, {0, 0, 0, 24}},
      {80, 24, 20, {0, 0, 0, 24}},   {80, 24, 23, {0, 0, 0, 24}},   {80, 24, 24, {0, 0, 1, 24}},
      {120, 24, 24, {0, 20, 1, 24}},
  };
  for (const view_case& c : cases) {
    const pc::text_view v = pc::text_view_of(c.columns, c.lines, c.cursor_row);
    EXPECT_EQ(v.top, c.expected.top) << c.columns << " x " << c.lines << ", row " << c.cursor_row;
    EXPECT_EQ(v.left, c.expected.left) << c.columns << " x " << c.lines;
    EXPECT_EQ(v.first_row, c.expected.first_row) << c.lines << ", row " << c.cursor_row;
    EXPECT_EQ(v.rows, c.expected.rows) << c.lines;
  }
}

}  // namespace
