/*
 * Tests the steps that turn the machine's screen into a window picture: placing and scaling, blink
 * timing, cell looks and drawing, the font, and the search for what changed. The scaling tests
 * draw a patterned picture into a plain pixel buffer and map window pixels back to picture pixels.
 * The text and update tests share one global machine, which text_machine resets before each of
 * them sets its own cells and cursor.
 */
#include "screen_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "console_font.h"
#include "cp437.h"
#include "machine.h"

namespace {

// The scale is the smaller whole quotient, at least 1, and the remainder is halved: 1366x768 gives
// min(2, 1) = 1, x = (1366 - 640) / 2 = 363 and y = (768 - 480) / 2 = 144. Odd remainders round
// down, as at 1279x959. A 600x400 window keeps scale 1 and gets negative offsets.
TEST(ScreenDrawing, PictureTakesTheLargestWholeScaleCentred) {
  const struct {
    int window_width, window_height;
    pc::placement expected;
  } cases[] = {
      {640, 480, {1, 0, 0}},      {1280, 1024, {2, 0, 32}},  {1920, 1080, {2, 320, 60}},
      {1366, 768, {1, 363, 144}}, {2560, 1440, {3, 320, 0}}, {3840, 2160, {4, 640, 120}},
      {1279, 959, {1, 319, 239}}, {600, 400, {1, -20, -40}},
  };
  for (const auto& c : cases) {
    const pc::placement p = pc::place_picture(c.window_width, c.window_height);
    EXPECT_EQ(p.scale, c.expected.scale) << c.window_width << "x" << c.window_height;
    EXPECT_EQ(p.x, c.expected.x) << c.window_width << "x" << c.window_height;
    EXPECT_EQ(p.y, c.expected.y) << c.window_width << "x" << c.window_height;
  }
}

// Even quarters of a second are shown and odd ones hidden; a time exactly on an edge belongs to
// the new quarter. Negative times need division that rounds down: -1 lies in quarter -1, which is
// hidden, while rounding toward zero would put it in quarter 0 and show it.
TEST(ScreenDrawing, BlinkIsAbout2HzWithEdgesOnWholeSeconds) {
  const struct {
    int64_t steady_ms;
    bool shown;
    int64_t next_edge;
  } cases[] = {
      {1'700'000'000'000, true, 1'700'000'000'250},
      {1'700'000'000'249, true, 1'700'000'000'250},
      {1'700'000'000'250, false, 1'700'000'000'500},
      {1'700'000'000'499, false, 1'700'000'000'500},
      {1'700'000'000'500, true, 1'700'000'000'750},
      {1'700'000'000'999, false, 1'700'000'001'000},
      {-1, false, 0},
      {-251, true, -250},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc::blink_shown(c.steady_ms), c.shown) << c.steady_ms;
    EXPECT_EQ(pc::next_blink_edge(c.steady_ms), c.next_edge) << c.steady_ms;
  }
}

// A window of 32-bit pixels, filled with a colour no picture uses.
struct test_window {
  static constexpr uint32_t untouched = 0xDEADBEEF;
  int width, height;
  std::vector<uint32_t> pixels;
  test_window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), untouched) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Entry i is 100 + i, so a window pixel tells which picture index it came from and cannot pass for
// the untouched fill.
constexpr pc::color_table colors = {100, 101, 102, 103, 104, 105, 106, 107,
                                    108, 109, 110, 111, 112, 113, 114, 115};

struct held_picture {
  pc::index_picture pixels = {};
};

// A picture with a different colour at each pixel of a small pattern.
std::unique_ptr<held_picture> patterned_picture() {
  auto picture = std::make_unique<held_picture>();
  // 3 and 5 are odd, so 16 neighbours along a row or a column have 16 different colours, and a
  // small shift in either direction shows up.
  for (int y = 0; y < pc::screen_height; ++y) {
    for (int x = 0; x < pc::screen_width; ++x)
      picture->pixels[y][x] = static_cast<uint8_t>((x * 3 + y * 5) % 16);
  }
  return picture;
}

void scale(const pc::index_picture& picture, const pc::dirty_box& box, const pc::placement& p,
           test_window& window) {
  pc::scale_into(picture, colors, box, p, window.pixels.data(),
                 window.width * static_cast<int>(sizeof(uint32_t)), window.width, window.height);
}

TEST(ScreenDrawing, ScalingRepeatsEachPixelAndLeavesTheBarsAlone) {
  const auto picture = patterned_picture();
  test_window window(1920, 1080);
  const pc::placement p = pc::place_picture(window.width, window.height);
  scale(picture->pixels, {0, 0, pc::screen_width - 1, pc::screen_height - 1}, p, window);
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const int px = x - p.x, py = y - p.y;
      // Decided before the division, because -1 / 2 is 0 and a bar pixel beside the picture would
      // pass for column 0. With scale 2 at 320,60, window pixel 323,65 is picture column 1, row 2:
      // index (3 + 10) % 16 = 13, seen as 113.
      const bool inside =
          px >= 0 && py >= 0 && px < pc::screen_width * p.scale && py < pc::screen_height * p.scale;
      const uint32_t expected =
          inside ? colors[picture->pixels[py / p.scale][px / p.scale]] : test_window::untouched;
      ASSERT_EQ(window.at(x, y), expected) << "window pixel " << x << "," << y;
    }
  }
}

TEST(ScreenDrawing, ScalingABoxTouchesOnlyItsBlocks) {
  const auto picture = patterned_picture();
  test_window window(1280, 1024);
  const pc::placement p = pc::place_picture(window.width, window.height);
  // Both corners belong to the box: 3 columns by 2 rows, which at scale 2 and offset 0,32 are the
  // 24 window pixels at x 20 to 25 and y 72 to 75.
  const pc::dirty_box box = {10, 20, 12, 21};
  scale(picture->pixels, box, p, window);
  int touched = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      if (window.at(x, y) == test_window::untouched) continue;
      ++touched;
      const int px = (x - p.x) / p.scale, py = (y - p.y) / p.scale;
      ASSERT_TRUE(px >= box.x0 && px <= box.x1 && py >= box.y0 && py <= box.y1) << x << "," << y;
      ASSERT_EQ(window.at(x, y), colors[picture->pixels[py][px]]);
    }
  }
  EXPECT_EQ(touched, 3 * 2 * p.scale * p.scale);
}

TEST(ScreenDrawing, AWindowSmallerThanThePictureShowsItsMiddle) {
  const auto picture = patterned_picture();
  test_window window(600, 400);
  const pc::placement p = pc::place_picture(window.width, window.height);
  scale(picture->pixels, {0, 0, pc::screen_width - 1, pc::screen_height - 1}, p, window);
  // The offset is -20,-40, so window pixel 0,0 shows picture column 20, row 40. The parts cut off
  // must be clipped, or they would be written outside the buffer.
  EXPECT_EQ(window.at(0, 0), colors[picture->pixels[40][20]]);
  EXPECT_EQ(window.at(599, 399), colors[picture->pixels[439][619]]);
}

// Returns a reference to the shared machine, so changes made through it also reach functions that
// are not handed a machine, such as update_screen.
pc::machine& text_machine() {
  pc::reset_machine();
  return pc::the_machine();
}

TEST(ScreenDrawing, TextCellsLookByAttributeBlinkAndCursor) {
  pc::machine& m = text_machine();
  // The low four bits are the foreground, the next three the background, and the top bit means
  // blinking: 0x1E is 14 on 1, and 0x80 | 0x4F is 15 on 4, blinking.
  m.cells[3][5] = {'A', 0x1E};         // yellow on blue
  m.cells[3][6] = {'B', 0x80 | 0x4F};  // blinking white on red
  m.cursor_row = 3;
  m.cursor_column = 6;

  const pc::cell_look plain = pc::cell_look_at(m, 3, 5, true);
  EXPECT_EQ(plain, (pc::cell_look{'A', 14, 1, false, 0}));
  EXPECT_EQ(pc::cell_look_at(m, 3, 5, false), plain) << "a cell that does not blink stays";

  const pc::cell_look blink_on = pc::cell_look_at(m, 3, 6, true);
  EXPECT_EQ(blink_on, (pc::cell_look{'B', 15, 4, true, 15}));
  const pc::cell_look blink_off = pc::cell_look_at(m, 3, 6, false);
  EXPECT_EQ(blink_off.foreground, blink_off.background) << "hidden in the off half";
  EXPECT_FALSE(blink_off.underline);

  m.cursor_visible = false;
  EXPECT_FALSE(pc::cell_look_at(m, 3, 6, true).underline) << "_setcursortype(0) hides the cursor";
}

TEST(ScreenDrawing, OnlyBlinkingTextOrAVisibleCursorNeedsBlinkEdges) {
  pc::machine& m = text_machine();
  EXPECT_TRUE(pc::text_blinks(m)) << "the cursor blinks";
  m.cursor_visible = false;
  EXPECT_FALSE(pc::text_blinks(m));
  m.cells[24][79].attribute = 0x87;
  EXPECT_TRUE(pc::text_blinks(m));
}

TEST(ScreenDrawing, CellsAreDrawnWithTheConsoleFontIn640x400Centred) {
  auto held = std::make_unique<held_picture>();
  pc::index_picture& picture = held->pixels;
  const pc::cell_look a = {'A', 14, 1, false, 0};
  pc::draw_cell(picture, 0, 0, a);
  for (int line = 0; line < pc::glyph_height; ++line) {
    for (int x = 0; x < pc::glyph_width; ++x) {
      // The top bit of a glyph row is its leftmost pixel. Unset bits must be painted in the
      // background colour, not skipped, which would leave 0 there.
      const bool set = (pc::console_font_glyphs[uint8_t{'A'}][line] & (0x80 >> x)) != 0;
      ASSERT_EQ(picture[pc::text_screen_top + line][x], set ? 14 : 1) << line << "," << x;
    }
  }
  EXPECT_EQ(pc::text_screen_top, 40);
  const pc::dirty_box last = pc::cells_picture_box(24, 79, 79);
  EXPECT_EQ(last.x1, pc::screen_width - 1);
  EXPECT_EQ(last.y1, pc::screen_height - 40 - 1);

  const pc::cell_look cursor = {' ', 7, 0, true, 7};
  pc::draw_cell(picture, 24, 79, cursor);
  for (int line = 0; line < pc::glyph_height; ++line) {
    const bool underline = line >= pc::cursor_first_line && line <= pc::cursor_last_line;
    EXPECT_EQ(picture[last.y0 + line][last.x0 + 3], underline ? 7 : 0) << line;
  }
}

// A glyph as a fixed-size value: GCC 12 at -O2 warns falsely (stringop-overread) on the memcmp
// of two vectors it inlines into the map's comparison, and an array has no length to doubt.
using glyph = std::array<uint8_t, pc::glyph_height>;

// Built-in arrays would compare by address, so the rows are copied into a value that compares by
// content and can be a map key.
glyph glyph_of(int c) {
  glyph rows{};
  std::copy(std::begin(pc::console_font_glyphs[c]), std::end(pc::console_font_glyphs[c]),
            rows.begin());
  return rows;
}

bool blank(int c) {
  for (uint8_t row : pc::console_font_glyphs[c]) {
    if (row != 0) return false;
  }
  return true;
}

TEST(ScreenDrawing, FontIsBuiltInThePcCharacterSet) {
  EXPECT_TRUE(blank(0));
  EXPECT_TRUE(blank(' '));
  EXPECT_TRUE(blank(255));
  for (int c = '!'; c <= '~'; ++c) EXPECT_FALSE(blank(c)) << static_cast<char>(c);
  EXPECT_NE(glyph_of('l'), glyph_of('I'));
  // Byte 196 is the horizontal box line: found through the font's Unicode table, it is one row
  // of full width.
  EXPECT_EQ(pc::cp437_to_unicode(196), U'\u2500');
  int full_rows = 0;
  for (uint8_t row : pc::console_font_glyphs[196]) full_rows += row == 0xFF;
  EXPECT_GE(full_rows, 1);
  EXPECT_EQ(pc::cp437_to_unicode(130), U'\u00E9');
}

TEST(ScreenDrawing, EveryByteOfThePcSetHasAGlyphOfItsOwn) {
  // Bytes a font lacks would all show its one replacement glyph, and a font that draws the double
  // box lines as single ones would give two bytes one glyph: either way two bytes look alike.
  // Both fonts draw byte 249 (bullet operator) and byte 250 (middle dot) as the same dot.
  std::map<glyph, int> first_with;
  for (int c = 1; c < 255; ++c) {
    if (c == ' ') continue;
    EXPECT_FALSE(blank(c)) << c;
    // On a clash emplace keeps the entry already there, so first->second is the lower byte. As c
    // rises, the excepted pair can come only as 249 first, then 250.
    const auto [first, fresh] = first_with.emplace(glyph_of(c), c);
    if (!fresh && !(first->second == 249 && c == 250)) {
      ADD_FAILURE() << "byte " << c << " looks like byte " << first->second;
    }
  }
  EXPECT_NE(glyph_of(27), glyph_of(4))
      << "ESC typed ahead shows the PC's left arrow, not a diamond";
  EXPECT_NE(glyph_of(205), glyph_of(196)) << "the double horizontal line is double";
}

}  // namespace

namespace {

bool same_box(const pc::dirty_box& a, const pc::dirty_box& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

// Each update is measured against what the previous one left in shown, so the steps depend on
// their order. The cursor is hidden and the time stays at 0 so that blinking adds no boxes of its
// own.
TEST(ScreenDrawing, AnUpdateShowsOnlyWhatChangedSinceTheLastOne) {
  pc::machine& m = text_machine();
  m.cursor_visible = false;
  auto shown = std::make_unique<pc::shown_screen>();
  constexpr int64_t blink_on_ms = 0;

  pc::screen_update first = pc::update_screen(*shown, blink_on_ms);
  EXPECT_TRUE(first.whole) << "nothing is on show yet";
  EXPECT_EQ(first.boxes.size(), 25u) << "every row of the text screen";

  EXPECT_TRUE(pc::update_screen(*shown, blink_on_ms).boxes.empty()) << "nothing changed";

  // Cell 11 between them does not change, yet one box spans all three: x from 10 * 8 = 80 to 13 *
  // 8 - 1 = 103, y from 40 + 2 * 16 = 72 to 87.
  m.cells[2][10] = {'X', 0x07};
  m.cells[2][12] = {'Y', 0x07};
  pc::mark_text_changed();
  pc::screen_update typed = pc::update_screen(*shown, blink_on_ms);
  EXPECT_FALSE(typed.whole);
  ASSERT_EQ(typed.boxes.size(), 1u);
  EXPECT_TRUE(same_box(typed.boxes[0], {80, 72, 103, 87})) << "the run of changed cells in row 3";

  m.mode = pc::display_mode::graphics;
  pc::mark_text_changed();
  pc::screen_update opened = pc::update_screen(*shown, blink_on_ms);
  EXPECT_TRUE(opened.whole) << "a new mode is drawn whole";
  EXPECT_EQ(opened.picture, &m.framebuffer);

  // No pixel is changed here: the box comes from the mark alone, and its corners, both inclusive,
  // come back as they were given.
  pc::mark_pixels_changed(300, 200, 340, 260);
  pc::screen_update drawn = pc::update_screen(*shown, blink_on_ms);
  ASSERT_EQ(drawn.boxes.size(), 1u);
  EXPECT_TRUE(same_box(drawn.boxes[0], {300, 200, 340, 260}));

  shown->stale = true;
  EXPECT_TRUE(pc::update_screen(*shown, blink_on_ms).whole) << "a presenter asked for all of it";
}
