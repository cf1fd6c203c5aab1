#include "stroke_font.h"

#include "graphics.h"

namespace pc {

// Defined in the stroke_font_data.cpp that make_stroke_fonts generates from the Hershey fonts.
extern const stroke_font triplex_stroke_font;
extern const stroke_font gothic_stroke_font;

const stroke_font& stroke_font_for(int16_t font) {
  return font == GOTHIC_FONT ? gothic_stroke_font : triplex_stroke_font;
}

const stroke_glyph& stroke_glyph_for(const stroke_font& font, char c) {
  if (c < stroke_first_char || c > stroke_last_char) c = '?';
  return font.glyphs[c - stroke_first_char];
}

}  // namespace pc
