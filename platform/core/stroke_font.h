// The two stroke fonts, built into the program from the Hershey vector fonts when it is built:
// Roman Triplex as font 1 (TRIP) and Gothic English as font 4 (GOTH), printable ASCII 32 to 126.
//
// Glyphs are scaled to the fonts' design units: capitals 24 (TRIP) or 25 (GOTH) high, digits and
// the minus sign 21 wide, ':' 7 (TRIP) or 8 (GOTH) wide; every other character advances by its own
// Hershey width scaled alike. Points are in sixteenths of a design unit, relative to the pen
// position on the baseline, y growing downward (capitals reach up to negative y).
#pragma once

#include <cstdint>

namespace pc {

constexpr int stroke_subunits = 16;  // point coordinates per design unit

struct stroke_point {
  int16_t x, y;
  uint8_t starts_stroke;  // 1: the pen moves here without drawing
};

struct stroke_glyph {
  int16_t advance;  // design units
  uint16_t first_point;
  uint16_t point_count;
};

struct stroke_font {
  const char* name;
  int16_t capital_height;      // design units
  int16_t descender;           // design units
  const stroke_glyph* glyphs;  // one for each character from first_char to last_char
  const stroke_point* points;
};

constexpr char stroke_first_char = ' ';
constexpr char stroke_last_char = '~';

// font: TRIPLEX_FONT or GOTHIC_FONT; any other number gives the triplex font.
const stroke_font& stroke_font_for(int16_t font);

// The glyph of c, or of '?' for a character outside the fonts.
const stroke_glyph& stroke_glyph_for(const stroke_font& font, char c);

}  // namespace pc
