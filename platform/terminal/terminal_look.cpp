/*
 * Reduces each kind of cell to a character and PC colours for character_look. That settles
 * brightness for the colour count first, and only then has terminal_color renumber both colours.
 */
#include "terminal_look.h"

#include "console.h"
#include "cp437.h"

namespace pc {

namespace {

constexpr uint8_t bright_bit = 8;
constexpr char32_t no_such_character = U'?';
constexpr char32_t last_ascii = 0x7F;
constexpr int background_shift = 4;
constexpr uint8_t background_mask = 7;
constexpr uint8_t foreground_mask = 15;

// The terminal's dark eight in the PC's order: black, blue, green, cyan, red, magenta, brown
// (the terminal's yellow), light grey (its white).
constexpr uint8_t terminal_dark_of[dark_color_count] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

uint8_t terminal_color(uint8_t pc_color) {
  // Only the low three bits are reordered: 9, bright blue, gives 4 + 8 = 12.
  return static_cast<uint8_t>(terminal_dark_of[pc_color % dark_color_count] +
                              (pc_color & bright_bit));
}

terminal_look character_look(char32_t character, uint8_t foreground, uint8_t background, bool blink,
                             int colors) {
  bool bold = false;
  if (colors == dark_color_count) {
    // Bold is read before the remainder drops the bright bit: 14 becomes bold 6, which
    // terminal_color makes 3.
    bold = (foreground & bright_bit) != 0;
    foreground %= dark_color_count;
    background %= dark_color_count;
  }
  return {character, terminal_color(foreground), terminal_color(background), bold, blink};
}

char32_t shown_character(uint8_t byte, bool unicode) {
  const char32_t shape = cp437_to_unicode(byte);
  // The mapped character is tested, not the byte, so a low byte whose shape lies beyond ASCII also
  // becomes '?'.
  return unicode || shape <= last_ascii ? shape : no_such_character;
}

terminal_look text_cell_look(const text_cell& cell, bool unicode, int colors) {
  // Attribute 0x9E gives foreground 14 and background 9 & 7 = 1, its top bit masked off.
  return character_look(
      shown_character(cell.character, unicode),
      static_cast<uint8_t>(cell.attribute & foreground_mask),
      static_cast<uint8_t>((cell.attribute >> background_shift) & background_mask),
      (cell.attribute & blink_bit) != 0, colors);
}

terminal_look picture_cell_look(const picture_cell& cell, int colors) {
  return character_look(cell.character, cell.foreground, cell.background, false, colors);
}

}  // namespace pc
