/*
 * Checks the two stroke fonts, their metrics and the outlines of their characters. A glyph names a
 * run in its font's shared array of points, and ink_of turns that run into a bounding box for the
 * tests to measure. Points are in subunits, with the baseline at 0 and y growing downwards.
 * Heights and advances are in whole units, so they are multiplied by stroke_subunits before the
 * two are compared.
 */
#include "stroke_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphics.h"

namespace {

using pc::stroke_subunits;

// Expected metrics of one font in whole units. The descender is a positive depth below the
// baseline.
struct font_case {
  int16_t number;
  const char* name;
  int capital_height;
  int descender;
  int digit_advance;
  int colon_advance;
};

const font_case font_cases[] = {
    {pc::TRIPLEX_FONT, "TRIP", 24, 7, 21, 7},
    {pc::GOTHIC_FONT, "GOTH", 25, 7, 21, 8},
};

struct extent {
  int left, right, top, bottom;
};

extent ink_of(const pc::stroke_font& font, char c) {
  const pc::stroke_glyph& g = pc::stroke_glyph_for(font, c);
  // Starts inside out, so the first point sets all four sides. A glyph without points, such as the
  // space, would keep these values, so it should not be measured.
  extent e{1 << 20, -(1 << 20), 1 << 20, -(1 << 20)};
  for (int i = g.first_point; i < g.first_point + g.point_count; ++i) {
    const pc::stroke_point& p = font.points[i];
    // std::min needs two arguments of the same type, hence the conversion to int.
    e.left = std::min(e.left, int{p.x});
    e.right = std::max(e.right, int{p.x});
    e.top = std::min(e.top, int{p.y});
    e.bottom = std::max(e.bottom, int{p.y});
  }
  return e;
}

std::string shown(char c) {
  return std::string("'") + c + "'";
}

TEST(StrokeFont, MetricsMatchTheFontTable) {
  for (const font_case& fc : font_cases) {
    SCOPED_TRACE(fc.name);
    const pc::stroke_font& font = pc::stroke_font_for(fc.number);
    EXPECT_STREQ(font.name, fc.name);
    EXPECT_EQ(font.capital_height, fc.capital_height);
    EXPECT_EQ(font.descender, fc.descender);
    // Digits and the minus sign share one advance, so a number keeps its width when its digits
    // change.
    for (char c : std::string("0123456789-")) {
      EXPECT_EQ(pc::stroke_glyph_for(font, c).advance, fc.digit_advance) << shown(c);
    }
    EXPECT_EQ(pc::stroke_glyph_for(font, ':').advance, fc.colon_advance);

    for (char c : std::string("HE")) {
      const extent e = ink_of(font, c);
      EXPECT_NEAR(e.bottom, 0, 1) << shown(c) << " sits on the baseline";
      // Above the baseline y is negative: a capital height of 24 puts the top at -24 *
      // stroke_subunits.
      EXPECT_NEAR(e.top, -fc.capital_height * stroke_subunits, 1) << shown(c);
    }
    for (char c : std::string("pg")) {
      const int depth = ink_of(font, c).bottom;
      EXPECT_NEAR(depth, fc.descender * stroke_subunits, 1.5 * stroke_subunits) << shown(c);
    }
  }
}

TEST(StrokeFont, EveryPrintableCharacterHasStrokesAndWidth) {
  for (const font_case& fc : font_cases) {
    SCOPED_TRACE(fc.name);
    const pc::stroke_font& font = pc::stroke_font_for(fc.number);
    for (int code = '!'; code <= '~'; ++code) {
      const char c = static_cast<char>(code);
      const pc::stroke_glyph& g = pc::stroke_glyph_for(font, c);
      // The table starts at the space, so '!' has index 1 and '~' index 94.
      EXPECT_EQ(&g, &font.glyphs[code - ' ']) << shown(c);
      EXPECT_GT(g.advance, 0) << shown(c);
      ASSERT_GT(g.point_count, 1) << shown(c);
      EXPECT_EQ(font.points[g.first_point].starts_stroke, 1) << shown(c) << " starts mid-stroke";
      const extent e = ink_of(font, c);
      EXPECT_LT(e.right - e.left, 2 * g.advance * stroke_subunits) << shown(c);
      EXPECT_GE(e.top, -2 * fc.capital_height * stroke_subunits) << shown(c);
      EXPECT_LE(e.bottom, 2 * fc.capital_height * stroke_subunits) << shown(c);
    }
    const pc::stroke_glyph& space = pc::stroke_glyph_for(font, ' ');
    EXPECT_EQ(space.point_count, 0);
    EXPECT_GT(space.advance, 0);
    EXPECT_LT(pc::stroke_glyph_for(font, 'i').advance, pc::stroke_glyph_for(font, 'm').advance)
        << "letters keep their own widths";
  }
}

TEST(StrokeFont, DigitsAndColonLieInsideTheirAdvance) {
  for (const font_case& fc : font_cases) {
    SCOPED_TRACE(fc.name);
    const pc::stroke_font& font = pc::stroke_font_for(fc.number);
    for (char c : std::string("0123456789:")) {
      const extent e = ink_of(font, c);
      const int advance = pc::stroke_glyph_for(font, c).advance * stroke_subunits;
      EXPECT_GE(e.left, 0) << shown(c);
      EXPECT_LE(e.right, advance) << shown(c);
      // Equal margins mean left = advance - right. With an advance of 100, ink from 10 to 90 adds
      // up to 100; a difference of 1 is allowed for rounding.
      EXPECT_LE(std::abs((e.left + e.right) - advance), 1) << shown(c) << " is centred";
      EXPECT_NEAR(e.bottom, 0, 1) << shown(c) << " sits on the baseline";
      EXPECT_GE(e.top, -fc.capital_height * stroke_subunits - 1) << shown(c);
    }
  }
}

TEST(StrokeFont, OtherFontNumbersAndCharactersFallBack) {
  const pc::stroke_font& triplex = pc::stroke_font_for(pc::TRIPLEX_FONT);
  EXPECT_NE(&pc::stroke_font_for(pc::GOTHIC_FONT), &triplex);
  for (int16_t number : {int16_t{0}, int16_t{2}, int16_t{3}, int16_t{5}, int16_t{-1}}) {
    // Addresses are compared, so the fallback has to be the Triplex font itself and not a copy.
    EXPECT_EQ(&pc::stroke_font_for(number), &triplex) << number;
  }
  const pc::stroke_glyph& question = pc::stroke_glyph_for(triplex, '?');
  // Codes below the space, one just past '~' and one above 127. Where char is signed the last is
  // negative, so an unchecked index would point before the table.
  for (char c : {'\0', '\n', '\x1f', '\x7f', static_cast<char>(0xe9)}) {
    EXPECT_EQ(&pc::stroke_glyph_for(triplex, c), &question) << int{c};
  }
}

}  // namespace
