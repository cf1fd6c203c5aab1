/*
 * Runs the title screen against a scripted clock and keyboard and checks its drawing, its timing
 * and what it does with typed keys. The picture tests go through run_title, which records a copy
 * of each graphics picture presented, and then examine those copies by pixel, by the extent of a
 * colour's ink, or against texts drawn afresh. The typed-ahead tests instead run show_title_screen
 * and settings_prompt in one scripted run, so that keys the title leaves unread reach the entry,
 * and read the echo from the text cells afterwards. Times are milliseconds since the script began.
 */
#include "title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics.h"
#include "machine.h"
#include "picture.h"
#include "scripted.h"
#include "settings_prompt.h"
#include "world_test_support.h"

namespace {

// Just a starting point for the scripted calendar; the expectations below use elapsed time and do
// not depend on it.
constexpr int64_t start_seconds = 1'700'000'000;
constexpr uint8_t background = 0;
constexpr uint8_t blue = 1;
constexpr uint8_t red = 4;
constexpr uint8_t brown = 6;
constexpr uint8_t light_red = 12;
constexpr uint8_t yellow = 14;
constexpr uint8_t white = 15;

// A picture as it stood at one moment. The pixels are copied, because the machine's framebuffer is
// drawn over later in the same run and by later tests.
struct frame {
  int64_t at_ms;
  pc::display_mode mode;
  uint8_t background_color;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const {
    // Row by row from the top, without a range check, so x and y must lie on the screen.
    return pixels[static_cast<size_t>(y) * pc::screen_width + static_cast<size_t>(x)];
  }
};

struct title_run {
  scripted::outcome how;
  // Stays -1 when the run ends before show_title_screen returns, which the tests then report with
  // the outcome's description.
  int64_t returned_at_ms = -1;
  std::vector<frame> frames;  // every picture shown while graphics was open
  // Needs at least one recorded frame, so tests assert that frames is not empty before they call
  // it.
  const frame& last() const { return frames.back(); }
};

// The callback keeps a reference to the vector, which therefore has to outlive the run that
// presents the pictures.
void record_graphics_frames(std::vector<frame>& frames) {
  scripted::on_present([&frames] {
    const pc::machine& m = pc::the_machine();
    // Text-mode pictures are skipped, so the last frame is the finished title and not the screen
    // that follows once graphics closes.
    if (m.mode != pc::display_mode::graphics) return;
    // The framebuffer's rows lie one after another, so a single range from the first pixel copies
    // the whole screen.
    const uint8_t* first = &m.framebuffer[0][0];
    frames.push_back(
        {scripted::elapsed_ms(), m.mode, m.background_color,
         std::vector<uint8_t>(first, first + ptrdiff_t{pc::screen_width} * pc::screen_height)});
  });
}

// The title screen alone, left with one key at key_ms.
title_run run_title(int64_t key_ms) {
  title_run r;
  scripted::begin(start_seconds);
  scripted::key_at(key_ms, 'k');
  record_graphics_frames(r.frames);
  r.how = scripted::run([&] {
    show_title_screen();
    // Taken inside the scripted run, right after the return, so it is the moment the title ended
    // and not the moment the script did.
    r.returned_at_ms = scripted::elapsed_ms();
  });
  return r;
}

struct pixel_case {
  int x, y;
  uint8_t color;
  const char* what;
};

// The key at 5000 ms comes well after "PRESS A KEY" is drawn, so the last frame holds the complete
// picture.
TEST(TitleScreen, ClockPicture) {
  const title_run r = run_title(5000);
  ASSERT_EQ(r.returned_at_ms, 5000) << scripted::describe(r.how);
  ASSERT_FALSE(r.frames.empty());
  const frame& f = r.last();
  // Pixels outside the drawing hold 0, and this setting decides the colour that 0 is shown in.
  // That is why the points inside the side and the top expect 0, not 11.
  EXPECT_EQ(f.background_color, 11);

  // Points are chosen in pairs on either side of an edge, which fixes sizes as well as places. On
  // row 245 columns 304 to 306 are light red while 303 and 307 are yellow, so the hand is three
  // pixels wide. The four rim points lie 40 pixels from (305, 230), so the face is round in
  // pixels.
  const pixel_case cases[] = {
      {235, 180, blue, "front, top left corner"},
      {375, 280, blue, "front, bottom right corner"},
      {235, 230, blue, "front, left edge"},
      {375, 230, blue, "front, right edge"},
      {250, 180, blue, "front, top edge"},
      {250, 280, blue, "front, bottom edge"},
      {240, 185, brown, "front, inside top left"},
      {370, 275, brown, "front, inside bottom right"},
      {250, 230, brown, "front, left of the face"},
      {395, 265, blue, "side, lower edge (375,280)-(415,250)"},
      {415, 250, blue, "side, back bottom corner"},
      {415, 200, blue, "side, back edge (415,250)-(415,150)"},
      {415, 150, blue, "top, back right corner"},
      {345, 150, blue, "top, back edge (415,150)-(275,150)"},
      {275, 150, blue, "top, back left corner"},
      {255, 165, blue, "top, left edge (275,150)-(235,180)"},
      {395, 165, blue, "top, right edge (375,180)-(415,150)"},
      {395, 215, background, "inside the side"},
      {250, 170, background, "inside the top"},
      {395, 160, background, "inside the top, right"},
      {420, 200, background, "right of the case"},
      {230, 230, background, "left of the case"},
      {305, 200, yellow, "face above the hub"},
      {280, 230, yellow, "face left of the hub"},
      {325, 250, yellow, "face, lower right"},
      {305, 265, yellow, "face below the hand"},
      {265, 230, blue, "face rim, 9 o'clock"},
      {305, 190, blue, "face rim, 12 o'clock"},
      {305, 270, blue, "face rim, 6 o'clock"},
      {345, 230, blue, "face rim, 3 o'clock"},
      {320, 230, blue, "radius at 3 o'clock"},
      {340, 230, blue, "radius at 3 o'clock, near the rim"},
      {340, 229, blue, "the second radius, 1 degree up, near the rim"},
      {330, 226, yellow, "face just above the radii"},
      {330, 234, yellow, "face just below the radii"},
      {305, 228, blue, "hub, top"},
      {303, 230, blue, "hub, left"},
      {304, 245, light_red, "hand, left column"},
      {305, 245, light_red, "hand, middle"},
      {306, 245, light_red, "hand, right column"},
      {305, 232, light_red, "hand over the hub"},
      {304, 260, light_red, "hand end, left"},
      {306, 260, light_red, "hand end, right"},
      {303, 245, yellow, "left of the hand"},
      {307, 245, yellow, "right of the hand"},
      {305, 261, yellow, "below the hand"},
      {305, 161, white, "button, top left"},
      {325, 165, white, "button, bottom right"},
      {315, 163, white, "button, middle"},
      {304, 163, background, "left of the button"},
      {326, 163, background, "right of the button"},
      {315, 160, background, "above the button"},
      {315, 166, background, "below the button"},
  };
  for (const pixel_case& c : cases) {
    EXPECT_EQ(f.at(c.x, c.y), c.color) << c.what << " at (" << c.x << ", " << c.y << ")";
  }
}

// The smallest rectangle around some pixels, edges included. It starts inside out, with x0 past
// the right edge and x1 at -1, so the first pixel found sets all four sides and an untouched box
// counts as empty.
struct ink_box {
  int x0 = pc::screen_width, y0 = pc::screen_height, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
  double center_x() const { return (x0 + x1) / 2.0; }
};

// Looks at rows top to bottom, both included, over the full screen width. It goes by colour alone,
// so the caller must pick rows where nothing else has that colour.
ink_box ink_of(const frame& f, uint8_t color, int top, int bottom) {
  ink_box b;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < pc::screen_width; ++x) {
      if (f.at(x, y) != color) continue;
      b.x0 = std::min(b.x0, x);
      b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y);
      b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}

// Each text is centred on its point both ways: its ink spreads evenly left and right of x and
// covers y.
TEST(TitleScreen, TextsAreCentredOnTheirPoints) {
  const title_run r = run_title(5000);
  ASSERT_FALSE(r.frames.empty());
  // The bands keep the clock out: the hand shares the title's light red but lies below row 140,
  // and the blue case ends at row 280, above the band of "by". The two blue texts are parted at
  // row 338.
  struct {
    const char* text;
    uint8_t color;
    int band_top, band_bottom;  // the rows that hold this text and nothing else of its colour
    int x, y;
  } const texts[] = {
      {"title", light_red, 0, 140, 320, 50},
      {"by", blue, 290, 338, 319, 320},
      {"credit", blue, 339, 400, 316, 354},
      {"PRESS A KEY", red, 420, 479, 316, 454},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    const ink_box b = ink_of(r.last(), t.color, t.band_top, t.band_bottom);
    ASSERT_FALSE(b.empty());
    // The ink may be up to 4 pixels off, since letters need not fill the width the text is centred
    // by.
    EXPECT_LE(std::abs(b.center_x() - t.x), 4.0) << "ink from x " << b.x0 << " to " << b.x1;
    EXPECT_LE(b.y0, t.y);
    EXPECT_GE(b.y1, t.y);
  }
}

// The texts as the library draws them on their own, one pixel wide: the hand's thick line setting
// does not reach the credit or "PRESS A KEY".
TEST(TitleScreen, TextsAreTheProgramsOwn) {
  title_run r = run_title(5000);
  ASSERT_FALSE(r.frames.empty());
  // Kept apart from the machine, whose screen is about to be reopened and drawn on for the
  // expected picture.
  const std::vector<uint8_t> shown = r.last().pixels;

  // Opened with background 11, the same as the title's, so that the two pictures can differ only
  // in what is drawn.
  test_support::open_scripted_graphics(11);
  pc::settextjustify(pc::CENTER_TEXT, pc::CENTER_TEXT);
  pc::settextstyle(pc::GOTHIC_FONT, pc::HORIZ_DIR, 6);
  pc::setcolor(light_red);
  pc::outtextxy(320, 50, "Vestrel Quadrin");
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::setcolor(blue);
  pc::outtextxy(319, 320, "by");
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 4);
  // Still in blue: the colour set for "by" holds until the next setcolor.
  pc::outtextxy(316, 354, "T\\Quelby");
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::setcolor(red);
  pc::outtextxy(316, 454, "PRESS A KEY");
  // Has to be taken before the recorded pixels are copied over this same framebuffer below.
  const scripted::picture expected = scripted::graphics_picture();

  pc::machine& m = pc::the_machine();
  // Putting the recorded pixels into the same open screen sends both pictures through the same
  // conversion, so colours and format match.
  std::copy(shown.begin(), shown.end(), &m.framebuffer[0][0]);
  const scripted::picture actual = scripted::graphics_picture();

  // Rows 141 to 289 are left out because the clock stands there, and the expected picture holds
  // texts alone.
  struct {
    const char* name;
    int top, bottom;
  } const bands[] = {{"title", 0, 140}, {"by_and_credit", 290, 400}, {"press_a_key", 420, 479}};
  for (const auto& band : bands) {
    EXPECT_TRUE(test_support::same_picture(
        scripted::crop(expected, 0, band.top, pc::screen_width - 1, band.bottom),
        scripted::crop(actual, 0, band.top, pc::screen_width - 1, band.bottom),
        test_support::test_name() + "." + band.name));
  }
}

// Nothing stands below the credit during the two-second wait; "PRESS A KEY" comes after it, and the
// rest of the picture stays as it was.
TEST(TitleScreen, PressAKeyOnlyAfterTwoSeconds) {
  const title_run r = run_title(5000);
  // Two frames are needed, one for the wait and one after it; with a single frame the first and
  // the last would be the same picture.
  ASSERT_GE(r.frames.size(), 2u);
  const frame& during_wait = r.frames.front();
  const frame& after = r.last();
  EXPECT_EQ(during_wait.at_ms, 0);
  // The key comes at 5000 ms, yet the last graphics picture dates from 2000 ms: nothing more is
  // shown while the title waits for the key.
  EXPECT_EQ(after.at_ms, 2000);
  EXPECT_TRUE(ink_of(during_wait, red, 390, 479).empty());
  // Any colour counts here, not just red, so nothing at all may be drawn early in this part.
  // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
  for (int y = 390; y < pc::screen_height; ++y) {
    for (int x = 0; x < pc::screen_width; ++x) {
      ASSERT_EQ(during_wait.at(x, y), background) << "at (" << x << ", " << y << ")";
    }
  }
  EXPECT_FALSE(ink_of(after, red, 420, 479).empty());
  // Row 390 divides the screen: below it the prompt may appear, above it every pixel must equal
  // the one shown during the wait.
  for (int y = 0; y < 390; ++y) {
    for (int x = 0; x < pc::screen_width; ++x) {
      ASSERT_EQ(during_wait.at(x, y), after.at(x, y)) << "at (" << x << ", " << y << ")";
    }
  }
}

// The key at 3500 ms falls after the two-second wait, so the title must return at that very
// moment, and the machine must be back in text mode.
TEST(TitleScreen, OneKeyClosesGraphics) {
  const title_run r = run_title(3500);
  EXPECT_EQ(r.returned_at_ms, 3500) << scripted::describe(r.how);
  EXPECT_EQ(pc::the_machine().mode, pc::display_mode::text);
}

// Keys typed while the title shows are kept: the first (ESC is no exception) ends the title as soon
// as "PRESS A KEY" is drawn; the rest, like the second code of a two-code key, start the run-length
// entry.
TEST(TitleScreen, KeysTypedAheadReachTheRunLengthEntry) {
  // In the first case ESC ends the title, and "45" with the later Enter becomes 45 * 60 = 2700
  // seconds. A two-code key arrives as 0 and then its second code, so the 0 ends the title and '1'
  // is left for the entry. In the third case k is used up, and "a5" converts to 0 because it
  // starts with a letter.
  struct {
    const char* name;
    std::function<void()> type_ahead;
    const char* entry_shown;
    int32_t total_seconds;
  } const cases[] = {
      {"ESC then 4 and 5",
       [] {
         scripted::key_at(300, 27);
         scripted::text_at(800, "4");
         scripted::text_at(1500, "5");
       },
       "45", 45 * 60},
      {"a two-code key whose second code is '1'", [] { scripted::extended_key_at(700, '1'); }, "1",
       60},
      {"a letter and a digit", [] { scripted::text_at(700, "ka5"); }, "a5", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::begin(start_seconds);
    c.type_ahead();
    // Enter ends the entry at 4000 ms, and the letters behind it are ready for whatever
    // settings_prompt reads next, so it returns without more scripted time passing.
    scripted::text_at(4000, "\rnnx");
    int64_t title_closed_ms = -1;
    int64_t prompt_done_ms = -1;
    timer_state state{};
    entry_text entry{};
    const scripted::outcome how = scripted::run([&] {
      // Both calls belong in one run: the keys that the title did not read have to be still
      // waiting when the entry starts.
      show_title_screen();
      title_closed_ms = scripted::elapsed_ms();
      settings_prompt(state, entry);
      prompt_done_ms = scripted::elapsed_ms();
    });
    ASSERT_EQ(prompt_done_ms, 4000) << scripted::describe(how);
    // The title ends at 2000 ms although its key was typed by 700 ms at the latest: an early key
    // does not shorten the wait, but no second key is needed.
    EXPECT_EQ(title_closed_ms, 2000);
    const std::string want = c.entry_shown;
    std::string shown;
    for (size_t i = 0; i < want.size(); ++i) {
      shown += static_cast<char>(pc::the_machine().cells[1][44 + i].character);  // row 2, from 45
    }
    EXPECT_EQ(shown, want);
    EXPECT_EQ(state.total_seconds, c.total_seconds);
  }
}

// The title screen read only the 0 of a two-code key; its second code, whatever it is, is a
// character of the run-length entry, echoed there as the PC shows it, and "5" Enter after it
// makes an entry that converts to what its first character allows. A Ctrl-C that is only the
// second code of Ctrl-2 is no break; codes typed ahead (ESC, Tab) are kept the same way.
TEST(TitleScreen, WhatEndedTheTitleStartsTheEntryBeforeFiveEnter) {
  // Code 49 is '1', so with the 5 it reads "15" and gives 900 seconds, while 59 is ';' and gives
  // 0. A Tab in front is skipped by the conversion, leaving 5 minutes. In the expected texts the 5
  // stands in a string literal of its own, since a hex escape takes in every hex digit after it:
  // "\x015" would be a single character.
  struct {
    const char* name;
    std::function<void()> type_ahead;
    std::string entry_shown;
    int32_t total_seconds;
  } const cases[] = {
      {"F1", [] { scripted::extended_key_at(700, 59); }, ";5", 0},
      {"Up", [] { scripted::extended_key_at(700, 72); }, "H5", 0},
      {"Alt-N, whose second code is '1'", [] { scripted::extended_key_at(700, 49); }, "15",
       15 * 60},
      {"Alt+Esc", [] { scripted::extended_key_at(700, 1); },
       "\x01"
       "5",
       0},
      {"Ctrl-2", [] { scripted::extended_key_at(700, 3); },
       "\x03"
       "5",
       0},
      {"Shift-Tab", [] { scripted::extended_key_at(700, 15); },
       "\x0f"
       "5",
       0},
      {"Alt-Q", [] { scripted::extended_key_at(700, 16); },
       "\x10"
       "5",
       0},
      {"Alt-P", [] { scripted::extended_key_at(700, 25); },
       "\x19"
       "5",
       0},
      {"Alt+[, whose second code is Ctrl-Z's", [] { scripted::extended_key_at(700, 26); },
       "\x1a"
       "5",
       0},
      {"Alt-A", [] { scripted::extended_key_at(700, 30); },
       "\x1e"
       "5",
       0},
      {"Alt-S", [] { scripted::extended_key_at(700, 31); },
       "\x1f"
       "5",
       0},
      {"a key, then ESC typed ahead", [] { scripted::text_at(700, "k\x1b"); },
       "\x1b"
       "5",
       0},
      {"a key, then Tab typed ahead, white space to the conversion",
       [] { scripted::text_at(700, "k\t"); }, "\t5", 5 * 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::begin(start_seconds);
    c.type_ahead();
    // Here the digit 5 arrives long after the title has closed, so whatever stands in front of it
    // on the screen was left over from the key that ended the title.
    scripted::text_at(4000, "5\rnnx");
    bool prompt_done = false;
    timer_state state{};
    entry_text entry{};
    const scripted::outcome how = scripted::run([&] {
      show_title_screen();
      settings_prompt(state, entry);
      // Stays false if the run ends inside either call, for example if the code 3 of Ctrl-2 were
      // taken for a break.
      prompt_done = true;
    });
    ASSERT_TRUE(prompt_done) << scripted::describe(how);
    std::string shown;
    // One cell more than the expected text is read, and it must be a space, so an extra character
    // echoed after the 5 fails the test as well.
    for (size_t i = 0; i < c.entry_shown.size() + 1; ++i) {
      shown += static_cast<char>(pc::the_machine().cells[1][44 + i].character);  // row 2, from 45
    }
    EXPECT_EQ(shown, c.entry_shown + " ");
    EXPECT_EQ(state.total_seconds, c.total_seconds);
  }
}

}  // namespace
