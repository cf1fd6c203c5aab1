// The text screen's font, built into the program from Debian's Spleen 8x16 console font, with
// Terminus Font 8x16 drawing the characters Spleen lacks: one 8 x 16 glyph for each byte of the
// PC's character set (code page 437), no two bytes sharing a glyph through a font's shortcut.
#pragma once

#include <cstdint>

namespace pc {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int character_count = 256;

// Row by row from the top; the top bit of a row is its leftmost pixel.
extern const uint8_t console_font_glyphs[character_count][glyph_height];

}  // namespace pc
