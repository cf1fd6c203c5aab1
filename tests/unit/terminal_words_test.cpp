#include "terminal_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "countdown_test_support.h"
#include "graphics.h"
#include "machine.h"
#include "scripted.h"
#include "title_screen.h"
#include "world_test_support.h"

namespace {

using namespace countdown_test;

// The picture's cells in an 80 x 24 terminal of braille: 64 x 24, ten pixels across a cell and
// twenty down.
constexpr int columns = 64, rows = 24;

std::u32string u32(const std::string& ascii) {
  return {ascii.begin(), ascii.end()};
}

const pc::picture_word* find_word(const std::vector<pc::picture_word>& words,
                                  const std::string& text) {
  for (const pc::picture_word& w : words) {
    if (w.characters == u32(text)) return &w;
  }
  return nullptr;
}

// A text as the program draws it: its colour, and the point of its strokes' start (left
// justified) or middle (centred) and of the middle of its capitals.
struct drawn {
  std::string text;
  uint8_t color;
  bool centred;
  int x, y;
};

// Each word stands on the cell row and around the cell column of its strokes' middle, in its
// colour, and only the words expected stand.
void expect_words(const std::vector<pc::picture_word>& words, const std::vector<drawn>& expected,
                  const std::string& when) {
  EXPECT_EQ(words.size(), expected.size()) << when;
  for (const drawn& d : expected) {
    const pc::picture_word* w = find_word(words, d.text);
    ASSERT_NE(w, nullptr) << when << ": " << d.text;
    EXPECT_EQ(w->color, d.color) << when << ": " << d.text;
    const int length = static_cast<int>(w->characters.size());
    const int justified_column = d.centred ? w->column + length / 2 : w->column;
    EXPECT_LE(std::abs(justified_column - d.x * columns / pc::screen_width), 1)
        << when << ": " << d.text << " at column " << w->column;
    EXPECT_LE(std::abs(w->row - d.y * rows / pc::screen_height), 1)
        << when << ": " << d.text << " on row " << w->row;
  }
}

std::vector<pc::picture_word> words_now() {
  return pc::lay_out_words(pc::the_machine(), columns, rows, true);
}

TEST(TerminalWords, TheTitleScreensWordsStandWhereTheyAreDrawn) {
  const std::vector<drawn> first = {{"Vestrel Quadrin", 12, true, 320, 60},
                                    {"by", 1, true, 320, 322},
                                    {"T\\Quelby", 1, true, 316, 357}};
  std::vector<drawn> waiting = first;
  waiting.push_back({"PRESS A KEY", 4, true, 316, 456});
  for (const int64_t at_ms : {1000, 3000}) {
    scripted::begin(test_support::some_calendar_second);
    scripted::key_at(5000, 'k');
    scripted::end_at(at_ms);
    scripted::run([] { show_title_screen(); });
    expect_words(words_now(), at_ms < 2000 ? first : waiting, std::to_string(at_ms) + " ms");
  }
}

// The countdown's words while counting, stopped, and in the second run; the readout is none of
// them, and each stands only while it is drawn.
TEST_F(CountdownScreen, TheCountdownsWordsStandWhileTheyAreShown) {
  state = settings(1);
  script = [] {
    scripted::key_at(5'000, 's');
    scripted::key_at(8'000, 'r');
  };
  const drawn heading = {"Vestrel Quadrin", 13, true, 320, 24};
  const drawn exit_hint = {"Press ESC to exit", 10, true, 320, 72};
  const drawn stop = {"Press a key to stop timer", 9, false, 190, 111};
  const drawn reset = {"Press a key to reset timer", 3, false, 190, 111};
  const auto run_number = [](const char* text) { return drawn{text, 2, true, 316, 451}; };
  run(2'500);
  expect_words(words_now(), {heading, exit_hint, stop, run_number("001")}, "counting");
  run(6'000);
  expect_words(words_now(), {heading, exit_hint, reset, run_number("001")}, "stopped");
  run(9'500);
  expect_words(words_now(), {heading, exit_hint, stop, run_number("002")}, "second run");
}

// The cells a word clears are all those its strokes are drawn in.
TEST_F(CountdownScreen, AWordClearsTheCellsOfItsStrokes) {
  state = settings(1);
  run(2'500);
  const pc::machine& m = pc::the_machine();
  const std::vector<pc::picture_word> words = words_now();
  ASSERT_FALSE(words.empty());
  for (const pc::picture_word& w : words) {
    int strokes = 0;
    for (int y = 0; y < pc::screen_height; ++y) {
      for (int x = 0; x < pc::screen_width; ++x) {
        if (m.framebuffer[y][x] != w.color) continue;
        ++strokes;
        const int column = x * columns / pc::screen_width, row = y * rows / pc::screen_height;
        EXPECT_TRUE(column >= w.cleared.x0 && column <= w.cleared.x1 && row >= w.cleared.y0 &&
                    row <= w.cleared.y1)
            << "a stroke of colour " << int{w.color} << " at " << x << ", " << y;
      }
    }
    EXPECT_GT(strokes, 0) << int{w.color};
  }
}

TEST(TerminalWords, JustifiedAsDrawnAndKeptInThePicture) {
  struct justify_case {
    int16_t horizontal;
    int16_t x;
    int first_column;  // of "abcd"
  };
  const justify_case cases[] = {
      {pc::LEFT_TEXT, 100, 10},          {pc::RIGHT_TEXT, 600, 56}, {pc::CENTER_TEXT, 320, 31},
      {pc::LEFT_TEXT, 630, columns - 4}, {pc::RIGHT_TEXT, 10, 0},
  };
  for (const justify_case& c : cases) {
    test_support::open_scripted_graphics(15);
    pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
    pc::settextjustify(c.horizontal, pc::TOP_TEXT);
    pc::setcolor(4);
    pc::outtextxy(c.x, 200, "abcd");
    const std::vector<pc::picture_word> words = words_now();
    ASSERT_EQ(words.size(), 1U);
    EXPECT_EQ(words[0].column, c.first_column) << c.horizontal << " at " << c.x;
  }
}

TEST(TerminalWords, ThePCsCharactersAsTheTerminalShowsThem) {
  test_support::open_scripted_graphics(15);
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::setcolor(4);
  pc::outtextxy(100, 100, "caf\x82");
  EXPECT_EQ(pc::lay_out_words(pc::the_machine(), columns, rows, true)[0].characters, U"caf\u00E9");
  EXPECT_EQ(pc::lay_out_words(pc::the_machine(), columns, rows, false)[0].characters, U"caf?");
}

}  // namespace
