/*
 * Checks how PC colours, text cells and picture cells become a terminal's character, colours, bold
 * and blink, with 16 colours to draw in or only 8.
 */
#include "terminal_look.h"

#include <gtest/gtest.h>

namespace {

// The terminal's colour numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, and the bright eight 8 above them.
TEST(TerminalLook, PcColoursInTheTerminalsOrder) {
  // Bits 0 and 2 trade places: light red 12, binary 1100, becomes 9, binary 1001.
  const uint8_t expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (uint8_t c = 0; c < 16; ++c) EXPECT_EQ(pc::terminal_color(c), expected[c]) << int{c};
}

TEST(TerminalLook, TextCells) {
  struct text_case {
    const char* what;
    pc::text_cell cell;
    bool unicode;
    int colors;
    pc::terminal_look expected;
  };
  // Attribute 0x9E splits into foreground 14, background 1 and the top bit for blinking, giving
  // 11, 4 and true.
  const text_case cases[] = {
      {"light grey on black", {'A', 0x07}, true, 16, {U'A', 7, 0, false, false}},
      {"yellow on blue, blinking", {'P', 0x9E}, true, 16, {U'P', 11, 4, false, true}},
      {"light red on cyan", {'x', 0x3C}, true, 16, {U'x', 9, 6, false, false}},
      {"a bright foreground is bold in 8 colours", {'x', 0x3C}, true, 8, {U'x', 1, 6, true, false}},
      {"the PC's box drawing in Unicode", {0xC9, 0x07}, true, 16, {U'\u2554', 7, 0, false, false}},
      {"beyond ASCII without Unicode", {0xC9, 0x07}, false, 16, {U'?', 7, 0, false, false}},
      {"a zero byte is a blank", {0, 0x70}, false, 16, {U' ', 0, 7, false, false}},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(pc::text_cell_look(c.cell, c.unicode, c.colors), c.expected) << c.what;
  }
}

TEST(TerminalLook, PictureCellsLoseBrightBackgroundsIn8Colours) {
  // Bold can stand in for a bright foreground but not for a background, so 15 drops to 7 while 12
  // becomes 1 in bold.
  const pc::picture_cell cell = {U'\u2801', 12, 15};
  EXPECT_EQ(pc::picture_cell_look(cell, 16), (pc::terminal_look{U'\u2801', 9, 15, false, false}));
  EXPECT_EQ(pc::picture_cell_look(cell, 8), (pc::terminal_look{U'\u2801', 1, 7, true, false}));
}

}  // namespace
