#include "graphics.h"

#include <gtest/gtest.h>

#include "machine.h"
#include "presenter.h"
#include "world_test_support.h"

namespace {

using test_support::open_scripted_graphics;
using test_support::same_picture;

// As a background, white shows through pixels numbered 0; as a drawing colour it writes the number
// 15. A test that looks at pixels has to keep the two apart.
constexpr int16_t white = 15;
constexpr int16_t light_red = 12;
constexpr int16_t blue = 1;

// Rows come first in the framebuffer, so the indices are swapped here. There is no bounds check: x
// and y must lie on the screen.
uint8_t pixel(int x, int y) {
  return pc::the_machine().framebuffer[y][x];
}

// The same font, size and justification as the countdown's time text. It needs open graphics,
// because a drawing call without them ends the program.
void readout_style() {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 5);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
}

// Pixels of colour `color` in the framebuffer.
int count_pixels(uint8_t color) {
  int count = 0;
  // cppcheck-suppress constVariable ; row is a reference to a const array already
  for (const auto& row : pc::the_machine().framebuffer) {
    for (uint8_t p : row) count += p == color;
  }
  return count;
}

TEST(StrokeText, AdvancesByTruncatedScaledWidthOfEachCharacter) {
  open_scripted_graphics(white);
  readout_style();
  EXPECT_EQ(pc::textwidth("0"), 28);
  EXPECT_EQ(pc::textwidth(":"), 9);
  EXPECT_EQ(pc::textwidth("-"), 28);
  // Six digits of 28 and two colons of 9 make 186: the width is the sum of the character widths,
  // each already truncated.
  EXPECT_EQ(pc::textwidth("00:04:38"), 186);  // ends at 412 when drawn from 226
  pc::settextstyle(pc::GOTHIC_FONT, pc::HORIZ_DIR, 4);
  EXPECT_EQ(pc::textwidth("0:"), 21 + 8);
}

TEST(StrokeText, ATailDrawnWhereItBeganCoversTheSamePixels) {
  open_scripted_graphics(white);
  readout_style();
  pc::setcolor(light_red);
  pc::outtextxy(226, 300, "00:04:38");
  const scripted::picture whole = scripted::graphics_picture();
  // "38" follows four digits and two colons, so it starts at 226 + 4 x 28 + 2 x 9 = 356, and the
  // "8" one digit later at 384.
  pc::outtextxy(356, 300, "38");
  pc::outtextxy(384, 300, "8");
  EXPECT_TRUE(same_picture(whole, scripted::graphics_picture(), test_support::test_name()));

  // Each character is placed by its own pen position: the tail alone is part of the whole.
  open_scripted_graphics(white);
  readout_style();
  pc::setcolor(light_red);
  pc::outtextxy(356, 300, "38");
  for (int y = 0; y < pc::screen_height; ++y) {
    for (int x = 0; x < pc::screen_width; ++x) {
      if (pixel(x, y) == light_red) {
        // FF5555 is how light red shows in the picture. The check goes one way only: ink of the
        // tail must be in the whole text, which has more ink besides.
        const pc::rgb c = whole.at(x, y);
        ASSERT_TRUE(c.r == 0xFF && c.g == 0x55 && c.b == 0x55) << "at " << x << "," << y;
      }
    }
  }
}

TEST(StrokeText, RedrawingInTheBackgroundColourErasesEverything) {
  open_scripted_graphics(white);
  readout_style();
  const scripted::picture blank = scripted::graphics_picture();
  pc::setcolor(light_red);
  pc::outtextxy(226, 300, "-1:-59:-59");
  // Guards the test against passing because nothing was drawn in the first place.
  EXPECT_GT(count_pixels(light_red), 100);
  pc::setcolor(white);
  // Only the same text, point and style retrace the same strokes, so any change to one of these
  // calls must be made to both.
  pc::outtextxy(226, 300, "-1:-59:-59");
  EXPECT_EQ(count_pixels(light_red), 0);
  // Drawing colour 15 over colour 0 still leaves a screen that shows all white.
  EXPECT_TRUE(same_picture(blank, scripted::graphics_picture(), test_support::test_name()));
}

TEST(StrokeText, StrokesStayThinWhateverTheLineThickness) {
  open_scripted_graphics(white);
  readout_style();
  pc::setcolor(blue);
  pc::outtextxy(100, 100, "8");
  const scripted::picture thin = scripted::graphics_picture();
  open_scripted_graphics(white);
  readout_style();
  // The same setting widens pc::line in ThickLinesAddACopyToEachSide; here the digit must match
  // the one drawn without it.
  pc::setlinestyle(pc::SOLID_LINE, 0xFFFF, pc::THICK_WIDTH);
  pc::setcolor(blue);
  pc::outtextxy(100, 100, "8");
  EXPECT_TRUE(same_picture(thin, scripted::graphics_picture(), test_support::test_name()));
}

TEST(StrokeText, EmptyTextDrawsNothing) {
  open_scripted_graphics(white);
  const uint64_t before = pc::the_machine().picture_version;
  pc::setcolor(blue);
  pc::outtextxy(10, 10, "");
  // The version would also show a redraw that left every pixel as it was. The setcolor call lies
  // in between too, so choosing a colour must not count as a change either.
  EXPECT_EQ(pc::the_machine().picture_version, before);
}

// Where the ink of a text lies: leftmost column and the lowest row of ink.
struct ink_extent {
  int left, right, top, bottom;
};
// The box starts inside out, so the first matching pixel sets all four sides. The bounds include
// the outermost ink; with no such pixel, left stays at screen_width and right at -1.
ink_extent ink_of(uint8_t color) {
  ink_extent e{pc::screen_width, -1, pc::screen_height, -1};
  for (int y = 0; y < pc::screen_height; ++y) {
    for (int x = 0; x < pc::screen_width; ++x) {
      if (pixel(x, y) != color) continue;
      e = {std::min(e.left, x), std::max(e.right, x), std::min(e.top, y), std::max(e.bottom, y)};
    }
  }
  return e;
}

// Halves are whole numbers here: 320 - 27 = 293 across and 300 + 20 - 41 = 279 down. All three
// cases therefore share a left edge at 293 and a baseline at 320.
TEST(StrokeText, CentredTextStartsHalfItsWidthLessOneLeftOfThePoint) {
  struct justified {
    int16_t horizontal, vertical, x, y;
  };
  // TRIP size 5: "00" is 56 wide; capital plus descender gives h = 41.
  const justified same_place[] = {
      {pc::LEFT_TEXT, pc::TOP_TEXT, 293, 279},  // 320 - (56 / 2 - 1), 300 + 41 / 2 - 41
      {pc::CENTER_TEXT, pc::CENTER_TEXT, 320, 300},
      {pc::CENTER_TEXT, pc::TOP_TEXT, 320, 279},
  };
  scripted::picture first;
  for (const justified& j : same_place) {
    open_scripted_graphics(white);
    readout_style();
    pc::settextjustify(j.horizontal, j.vertical);
    pc::setcolor(blue);
    pc::outtextxy(j.x, j.y, "00");
    // A width of 0 marks that no reference picture has been taken yet, so the first case supplies
    // it and the others are compared with it.
    if (first.width == 0) {
      first = scripted::graphics_picture();
      continue;
    }
    EXPECT_TRUE(same_picture(first, scripted::graphics_picture(), test_support::test_name()))
        << "justification " << j.horizontal << "," << j.vertical;
  }
  // With top justification the baseline is h below the point: digits stand on it.
  const ink_extent e = ink_of(blue);
  // The framebuffer still holds the last case, drawn with top justification at y 279, so the
  // digits should end near row 320.
  EXPECT_NEAR(e.bottom, 279 + 41, 1);
  EXPECT_NEAR(e.bottom - e.top, 32, 2);  // capital height 24 x 4/3
}

TEST(Shapes, Bar3dFillsTheFrontAndOutlinesSideAndTop) {
  open_scripted_graphics(11);
  pc::setcolor(blue);
  pc::setfillstyle(pc::SOLID_FILL, 6);
  // The depth of 40 moves the back edges 40 right and three quarters of that, 30, up: corner (375,
  // 280) goes to (415, 250) and (235, 180) to (275, 150). Points such as (395, 265) are midpoints
  // of the slanted edges.
  pc::bar3d(235, 180, 375, 280, 40, 1);
  const struct {
    int x, y;
    uint8_t color;
  } expected[] = {
      {235, 180, 1}, {375, 280, 1}, {300, 280, 1}, {235, 230, 1},  // front outline
      {300, 230, 6}, {236, 181, 6}, {374, 279, 6},                 // front fill
      {415, 250, 1}, {415, 200, 1}, {415, 150, 1}, {395, 265, 1},  // side
      {275, 150, 1}, {345, 150, 1}, {255, 165, 1}, {395, 165, 1},  // top
      {395, 215, 0}, {320, 165, 0}, {376, 200, 0}, {416, 200, 0},  // side and top stay background
  };
  for (const auto& e : expected) {
    EXPECT_EQ(pixel(e.x, e.y), e.color) << "at " << e.x << "," << e.y;
  }
}

TEST(Shapes, PiesliceFillsTheSectorAndOutlinesArcAndRadii) {
  open_scripted_graphics(11);
  pc::setcolor(blue);
  pc::setfillstyle(pc::SOLID_FILL, 14);
  pc::pieslice(305, 230, 1, 360, 40);
  EXPECT_EQ(pixel(305, 190), 1);  // rim at 12 o'clock
  EXPECT_EQ(pixel(265, 230), 1);  // rim at 9 o'clock
  EXPECT_EQ(pixel(305, 270), 1);  // rim at 6 o'clock
  EXPECT_EQ(pixel(325, 230), 1);  // the radius at 360 degrees
  EXPECT_EQ(pixel(300, 220), 14);
  EXPECT_EQ(pixel(290, 250), 14);
  EXPECT_EQ(pixel(305, 188), 0);  // outside
  // The radius at 1 degree leaves the centre row near the rim, one pixel above.
  EXPECT_EQ(pixel(344, 229), 1);

  open_scripted_graphics(11);
  pc::setcolor(blue);
  pc::setfillstyle(pc::SOLID_FILL, 14);
  // Angles run anticlockwise from 3 o'clock while y grows downwards, so 0 to 90 is the upper right
  // quarter and its 90 degree radius runs from (100, 100) up to (100, 80).
  pc::pieslice(100, 100, 0, 90, 20);
  EXPECT_EQ(pixel(110, 95), 14);  // inside the first quadrant
  EXPECT_EQ(pixel(90, 105), 0);   // the third quadrant stays empty
  EXPECT_EQ(pixel(100, 80), 1);   // radius at 90 degrees
  EXPECT_EQ(pixel(100, 90), 1);
}

TEST(Shapes, ThickLinesAddACopyToEachSide) {
  open_scripted_graphics(11);
  pc::setlinestyle(pc::SOLID_LINE, 0xFFFF, pc::THICK_WIDTH);
  pc::setcolor(light_red);
  pc::line(305, 230, 305, 260);
  // One column more than the thick line is checked on each side, so a line of five would fail as
  // well as a line of one.
  for (int x = 303; x <= 307; ++x) {
    const uint8_t expected = x >= 304 && x <= 306 ? light_red : 0;
    EXPECT_EQ(pixel(x, 245), expected) << "x " << x;
  }
  EXPECT_EQ(pixel(305, 260), light_red);
  // Thickness is added across the line and not along it, so the end stays at row 260.
  EXPECT_EQ(pixel(305, 261), 0);
  pc::line(10, 10, 50, 12);  // mostly horizontal: copies above and below
  EXPECT_EQ(pixel(10, 9), light_red);
  EXPECT_EQ(pixel(10, 11), light_red);
}

TEST(Shapes, EmptyPatternAndColourZeroShowTheBackground) {
  for (const auto& [pattern, color] :
       {std::pair<int16_t, int16_t>{pc::EMPTY_FILL, 5}, {pc::SOLID_FILL, 0}}) {
    open_scripted_graphics(white);
    const scripted::picture blank = scripted::graphics_picture();
    pc::setfillstyle(pattern, color);
    pc::bar(265, 175, 365, 275);
    EXPECT_TRUE(same_picture(blank, scripted::graphics_picture(), test_support::test_name()));
  }
  // Other patterns mix the fill colour with colour 0, and never go outside the bar.
  for (int16_t pattern = 2; pattern < pc::fill_pattern_count; ++pattern) {
    open_scripted_graphics(white);
    pc::setfillstyle(pattern, 4);
    pc::bar(265, 175, 365, 275);
    const int red = count_pixels(4);
    EXPECT_GT(red, 0) << "pattern " << pattern;
    // Both corners belong to the bar, which makes it 101 pixels each way. Fewer red pixels than
    // that means the pattern leaves gaps.
    EXPECT_LT(red, 101 * 101) << "pattern " << pattern;
    // Red and colour 0 together fill the screen, so the pattern wrote no third colour.
    EXPECT_EQ(red + count_pixels(0), pc::screen_width * pc::screen_height);
    EXPECT_EQ(pixel(264, 200), 0);
  }
}

TEST(Graphics, InitgraphClearsAndCloseGraphBringsBackTheTextScreen) {
  scripted::begin(test_support::some_calendar_second);
  // Put in the text screen before graphics open, to show below that the cell survives the switch
  // there and back.
  pc::the_machine().cells[3][4] = {'x', 0x1E};
  int16_t driver = pc::VGA, mode = pc::VGAHI;
  pc::initgraph(&driver, &mode, "");
  EXPECT_EQ(pc::the_machine().mode, pc::display_mode::graphics);
  // A bar that took the drawing colour would leave 3 at the pixel checked below, not 15.
  pc::setcolor(3);
  pc::bar(0, 0, 10, 10);  // fill colour is 15 by default
  EXPECT_EQ(pixel(5, 5), 15);
  pc::closegraph();
  EXPECT_EQ(pc::the_machine().mode, pc::display_mode::text);
  EXPECT_EQ(pc::the_machine().cells[3][4].character, 'x');
  pc::initgraph(&driver, &mode, "");
  EXPECT_EQ(pixel(5, 5), 0);
}

TEST(Graphics, AnOperationWithoutGraphicsEndsWithTheLibrarysError) {
  const std::function<void()> cases[] = {
      [] { pc::setcolor(1); },
      [] {
        int16_t driver = pc::VGA, mode = pc::VGAHI;
        pc::initgraph(&driver, &mode, "");
        pc::closegraph();
        pc::line(0, 0, 1, 1);
      },
  };
  for (const auto& program : cases) {
    // Each case ends its program, so the next one needs a fresh world.
    scripted::begin(test_support::some_calendar_second);
    testing::internal::CaptureStderr();
    const scripted::outcome o = scripted::run(program);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "BGI Error: Graphics not initialized (use 'initgraph')\n");
    EXPECT_EQ(o.how, scripted::ending::exit);
    EXPECT_EQ(o.exit_code, 255);
  }
  // A presenter that cannot show graphics makes initgraph fail; the next call ends the process.
  scripted::begin(test_support::some_calendar_second);
  testing::internal::CaptureStderr();
  const scripted::outcome o = scripted::run([] {
    // Static, so that the presenter still exists after the program has ended inside the lambda. It
    // copies the current presenter and replaces one answer, leaving the rest as scripted.
    static pc::presenter no_display;
    no_display = pc::current_presenter();
    no_display.can_open_graphics = [] { return false; };
    pc::use_presenter(no_display);
    int16_t driver = pc::VGA, mode = pc::VGAHI;
    pc::initgraph(&driver, &mode, "");
    pc::setbkcolor(11);
  });
  // The capture has to be closed even though its text is not compared here.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.exit_code, 255);
}

}  // namespace
