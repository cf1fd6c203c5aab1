// How the PC's cells look in a terminal's colours, with no I/O of its own: the PC's colour numbers
// in the terminal's order, and the character, colours and attributes of a text cell, of a cell
// of the shrunk picture and of the program's own messages. A terminal has 16 colours, or only
// the dark 8: there a bright foreground is the terminal's bold and a bright background falls to
// its dark half.
#pragma once

#include <cstdint>

#include "machine.h"
#include "terminal_cells.h"

namespace pc {

constexpr int dark_color_count = 8;
constexpr int bright_color_count = 16;

struct terminal_look {
  char32_t character;
  uint8_t foreground, background;  // the terminal's colour numbers, below its colour count
  bool bold, blink;
  bool operator==(const terminal_look&) const = default;
};

// The PC's colour order (blue before red) in the terminal's (red before blue), the bright eight
// 8 above the dark.
uint8_t terminal_color(uint8_t pc_color);

// A character in PC colours.
terminal_look character_look(char32_t character, uint8_t foreground, uint8_t background, bool blink,
                             int colors);

// A byte of the PC's character set as the terminal shows it: the PC's character, or '?' beyond
// ASCII on a terminal without Unicode.
char32_t shown_character(uint8_t byte, bool unicode);

// A cell of the text screen: its byte as shown_character gives it; its attribute's colours and
// blink.
terminal_look text_cell_look(const text_cell& cell, bool unicode, int colors);

terminal_look picture_cell_look(const picture_cell& cell, int colors);

}  // namespace pc
