#include "console.h"

#include <gtest/gtest.h>

#include <string>

#include "machine.h"
#include "system.h"
#include "world_test_support.h"

namespace {

using test_support::some_calendar_second;

// The characters of row (counted from 1), trailing blanks dropped.
std::string row_text(int row) {
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string. Only spaces are trimmed: a cell holding character 0 stays in the text.
  std::string text;
  for (const auto& cell : pc::the_machine().cells[row - 1])
    text += static_cast<char>(cell.character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t attribute_at(int row, int column) {
  return pc::the_machine().cells[row - 1][column - 1].attribute;
}

struct cursor {
  int row, column;
};
// The machine counts rows and columns from 0; adding 1 gives the numbering that row_text and
// attribute_at take.
cursor where() {
  return {pc::the_machine().cursor_row + 1, pc::the_machine().cursor_column + 1};
}

// The steps build on one another's cursor. "ab\bc" leaves it in column 3, so the line feed puts d
// in column 3 of row 2, and the carriage return then lets e fill column 1 of that same row. The
// bell must leave the cells as they were.
TEST(Console, ControlCodesOfCprintf) {
  scripted::begin(some_calendar_second);
  pc::clrscr();
  pc::textcolor(4);
  pc::cprintf("ab\bc");  // backspace moves left, the next character overwrites
  EXPECT_EQ(row_text(1), "ac");
  pc::cprintf("\nd");  // line feed keeps the column
  EXPECT_EQ(row_text(2), "  d");
  pc::cprintf("\re");  // carriage return to column 1
  EXPECT_EQ(row_text(2), "e d");
  EXPECT_EQ(attribute_at(2, 1), 4);
  pc::cprintf("\r\b\b");  // never left of column 1
  EXPECT_EQ(where().column, 1);
  pc::cprintf("\a");
  EXPECT_EQ(scripted::bell_count(), 1);
  EXPECT_EQ(row_text(2), "e d");
}

TEST(Console, WrapsAfterColumn80AndScrollsBelowRow25) {
  scripted::begin(some_calendar_second);
  pc::clrscr();
  // 79 characters leave the cursor in column 80 of row 1. The x fills that cell and wraps at once,
  // so y lands in column 1 of row 2 and the cursor ends in column 2.
  pc::cprintf("%s", std::string(79, '.').c_str());
  EXPECT_EQ(where().column, 80);
  pc::cprintf("xy");
  EXPECT_EQ(row_text(1).back(), 'x');
  EXPECT_EQ(row_text(2), "y");
  EXPECT_EQ(where().row, 2);
  EXPECT_EQ(where().column, 2);

  pc::clrscr();
  pc::cprintf("top");
  // From row 1, 24 line feeds reach row 25 without scrolling, so "top" is still on the screen
  // until the next one pushes it off.
  for (int i = 0; i < 24; ++i) pc::cprintf("\n");
  EXPECT_EQ(where().row, 25);
  pc::textcolor(3);
  pc::cprintf("\n");  // one more scrolls; the new row is blank in the current attribute
  EXPECT_EQ(where().row, 25);
  EXPECT_EQ(row_text(1), "");
  EXPECT_EQ(attribute_at(25, 1), 3);
  // The 80th z fills the last cell, and its wrap scrolls the full row up to 24, leaving the cursor
  // at the start of an empty row 25.
  pc::cprintf("\r%s", std::string(80, 'z').c_str());  // the last cell of the screen scrolls too
  EXPECT_EQ(row_text(24), std::string(80, 'z'));
  EXPECT_EQ(where().row, 25);
  EXPECT_EQ(where().column, 1);
}

TEST(Console, TextcolorKeepsTheBackground) {
  scripted::begin(some_calendar_second);
  // 0x17 is background 1 with foreground 7. 142 is 0x8E, so its top bit and low four bits are
  // taken and background 1 stays: 0x9E. Colour 3 then clears the top bit again, giving 0x13.
  pc::the_machine().attribute = 0x17;
  pc::textcolor(142);
  EXPECT_EQ(pc::the_machine().attribute, 0x9E);
  pc::textcolor(3);
  EXPECT_EQ(pc::the_machine().attribute, 0x13);
}

TEST(Console, StandardOutputNewlineIsCarriageReturnAndLineFeedKeepingAttributes) {
  scripted::begin(some_calendar_second);
  pc::clrscr();
  pc::textcolor(142);
  // Five blanks move the cursor to column 6, so "ok" at the start of row 3 proves that printf's
  // newline also returns to column 1. Its cells show startup_attribute although textcolor(142) is
  // in force.
  pc::cprintf("     ");
  pc::printf("\n\nok");
  EXPECT_EQ(where().row, 3);
  EXPECT_EQ(row_text(3), "ok");
  EXPECT_EQ(attribute_at(3, 1), pc::startup_attribute);
}

TEST(Keyboard, TwoCodeKeysGiveZeroThenTheScanCodeToAnyRead) {
  // Each extended key queues two codes, so the reads meet 0, 59, 0, 72, 0, 0x3D and then Enter.
  // The calls in the program must consume them in just that order.
  scripted::begin(some_calendar_second);
  scripted::extended_key_at(0, 59);    // F1
  scripted::extended_key_at(0, 72);    // Up
  scripted::extended_key_at(0, 0x3D);  // F3, whose code is '='
  scripted::key_at(0, pc::key_enter);
  char line[8] = "old";
  const scripted::outcome o = scripted::run([&] {
    pc::clrscr();
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::kbhit(), 1);  // the second code waits
    EXPECT_EQ(pc::getch(), 59);
    EXPECT_EQ(pc::getche(), 0);  // echoed as an empty cell: the cursor moves on
    EXPECT_EQ(where().column, 2);
    EXPECT_EQ(pc::getche(), 72);
    // The expected text is built from a one-character string because a literal beginning with '\0'
    // would be taken as empty.
    EXPECT_EQ(row_text(1), std::string(1, '\0') + "H");
    EXPECT_EQ(pc::getch(), 0);
    pc::read_line(line);  // gets the pending second code as a character
  });
  EXPECT_EQ(o.how, scripted::ending::exit);
  EXPECT_STREQ(line, "=");
}

TEST(Keyboard, GetcheEchoesEnterAsACarriageReturn) {
  scripted::begin(some_calendar_second);
  // Enter is echoed without a line feed, so the y overwrites the q of "question?" on the same row,
  // in the current colour 3.
  scripted::text_at(0, "\ry");
  scripted::run([] {
    pc::clrscr();
    pc::textcolor(3);
    pc::cprintf("question? ");
    pc::getche();
    EXPECT_EQ(where().column, 1);
    pc::getche();
    EXPECT_EQ(row_text(1), "yuestion?");
    EXPECT_EQ(attribute_at(1, 1), 3);
  });
}

TEST(LineInput, EchoesInTheCellsOwnAttributesAndEndsOnTheNextRow) {
  scripted::begin(some_calendar_second);
  // The backspace removes the 2 before 3 is typed, which leaves "13". The prompt fills nine
  // columns, so the entry starts in column 10, where the attribute is startup_attribute and not
  // the prompt's colour 4.
  scripted::text_at(0, "12\b3\r");
  char entry[4];
  scripted::run([&] {
    pc::clrscr();
    pc::textcolor(4);
    pc::cprintf("MINUTES: ");
    pc::read_line(entry);
  });
  EXPECT_STREQ(entry, "13");
  EXPECT_EQ(row_text(1), "MINUTES: 13");
  EXPECT_EQ(attribute_at(1, 10), pc::startup_attribute);
  EXPECT_EQ(where().row, 2);
  EXPECT_EQ(where().column, 1);
}

TEST(LineInput, RefusesWhatWouldNotFitWithOneBellARun) {
  struct line_case {
    const char* typed;
    const char* stored;
    int bells;
  };
  const line_case cases[] = {
      {"123\r", "123", 0},
      {"1234\r", "123", 1},
      {"12345\b\b9\r", "19", 1},    // a run of refusals rings once; Backspace still edits
      {"1234\b567\r", "125", 2},    // an edit ends the run: the next refusal rings again
      {"\x04", "", 0},              // Ctrl-D on an empty entry ends it
      {"\x1a", "", 0},              // Ctrl-Z too
      {"5\x04\r", "5", 0},          // but not once something was typed
      {"\b\b7\n", "7", 0},          // Backspace stops at the start; line feed ends like Enter
      {"\t4\x1b\r", "\t4\x1b", 0},  // other control codes are characters of the line
  };
  for (const line_case& c : cases) {
    scripted::begin(some_calendar_second);
    scripted::text_at(0, c.typed);
    char entry[4] = {'x', 'x', 'x', 'x'};
    // cppcheck-suppress constVariable ; what an overflow of entry would write over
    char guard[4] = {'g', 'g', 'g', '\0'};
    scripted::run([&] { pc::read_line(entry); });
    EXPECT_STREQ(entry, c.stored) << "typed " << c.typed;
    EXPECT_EQ(scripted::bell_count(), c.bells) << "typed " << c.typed;
    EXPECT_STREQ(guard, "ggg");
  }
}

TEST(Keyboard, CtrlCEndsTheProcessAtKbhitAndLineInputButIsACodeForGetch) {
  scripted::begin(some_calendar_second);
  scripted::key_at(0, pc::key_ctrl_c);
  int code = -1;
  scripted::outcome o = scripted::run([&] { code = pc::getch(); });
  EXPECT_EQ(code, 3);
  using program_fn = void (*)();
  const program_fn breakable[] = {[] { pc::kbhit(); },
                                  [] {
                                    char entry[4];
                                    pc::read_line(entry);
                                  }};
  for (program_fn program : breakable) {
    scripted::begin(some_calendar_second);
    scripted::key_at(0, pc::key_ctrl_c);
    o = scripted::run(program);
    EXPECT_EQ(o.how, scripted::ending::exit);
    EXPECT_EQ(o.exit_code, 130);
  }
}

// Ctrl-2 gives 0 and then 3: that 3 is a character for every read, never the break.
TEST(Keyboard, TheSecondCodeOfCtrl2IsNoBreak) {
  // The queue is 0, 3, 0, 3, Enter. kbhit meets the first 3 as a waiting second code, and
  // read_line begins with the other, so both calls that end the process on a real Ctrl-C are
  // covered.
  scripted::begin(some_calendar_second);
  scripted::extended_key_at(0, pc::key_ctrl_c);
  scripted::extended_key_at(0, pc::key_ctrl_c);
  scripted::key_at(0, pc::key_enter);
  char line[4] = "old";
  const scripted::outcome o = scripted::run([&] {
    pc::clrscr();
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::getch(), 3);
    EXPECT_EQ(pc::getch(), 0);
    pc::read_line(line);
  });
  EXPECT_EQ(o.exit_code, 0) << scripted::describe(o);
  EXPECT_STREQ(line, "\x03");
  EXPECT_EQ(row_text(1), "\x03");
}

TEST(Keyboard, KbhitConsumesNothingAndKeysWaitFromTheirTime) {
  scripted::begin(some_calendar_second);
  scripted::key_at(500, 'a');
  scripted::run([] {
    EXPECT_EQ(pc::kbhit(), 0);
    // The delays add up to 400 and then exactly 500 ms: a key counts as waiting from its own
    // millisecond on.
    pc::delay(400);
    EXPECT_EQ(pc::kbhit(), 0);
    pc::delay(100);
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::kbhit(), 0);
  });
}

// Keys typed ahead wait as in the PC's keyboard buffer: fifteen codes, a two-code key taking two
// places or none; the rest are refused with one bell for each burst that found the buffer full.
TEST(TypeAhead, FifteenCodesWaitAndABurstBeyondRingsOnce) {
  using namespace std::string_literals;
  const struct {
    std::string burst, later;  // typed at once at 0 s, and at 1 s once the first has been read
    std::string read;
    int bells;
  } cases[] = {
      {"abcdefghijklmnopqrst", "", "abcdefghijklmno", 1},
      {"abcdefghijklm\0;"s, "", "abcdefghijklm\0;"s, 0},  // a two-code key in the last two places
      {"abcdefghijklmn\0;z"s, "", "abcdefghijklmnz", 1},  // refused whole, never half
      {"abcdefghijklmnopqrst", "uvwxyz0123456789ABC", "abcdefghijklmnouvwxyz012345678", 2},
      // A break key finds a place beyond the full buffer, one at a time; a key wait reads it.
      {"abcdefghijklmnopqrst\x03\x03z", "", "abcdefghijklmno\x03", 1},
  };
  for (const auto& c : cases) {
    scripted::begin(some_calendar_second);
    scripted::text_at(0, c.burst);
    scripted::text_at(1000, c.later);
    std::string read;
    scripted::run([&] {
      for (;;) read += static_cast<char>(pc::getch());
    });
    EXPECT_EQ(read, c.read) << "typed " << c.burst << " and " << c.later;
    EXPECT_EQ(scripted::bell_count(), c.bells) << "typed " << c.burst << " and " << c.later;
  }
}

// Ctrl-C typed behind a full buffer still ends a run's polls and a line input, once the keys
// before it are read.
void poll_keys(int& keys) {
  for (;;) {
    if (pc::kbhit() != 0) {
      pc::getch();
      ++keys;
    }
  }
}

void read_a_line(int&) {
  char entry[4];
  pc::read_line(entry);
}

TEST(TypeAhead, ABreakBehindAFullBufferStillEnds) {
  int polled_keys = 0;
  using program = void (*)(int&);
  for (const program p : {poll_keys, read_a_line}) {
    scripted::begin(some_calendar_second);
    scripted::text_at(0, std::string(1000, '5') + "\x03");
    const scripted::outcome o = scripted::run([&] { p(polled_keys); });
    EXPECT_EQ(o.how, scripted::ending::exit) << scripted::describe(o);
    EXPECT_EQ(o.exit_code, 130);
  }
  EXPECT_EQ(polled_keys, 15);
}

// Leading white space and one sign are accepted, then digits up to the first other character; with
// no digits the value is 0. Too large a number keeps its low 32 bits: 4294967297 is 2^32 + 1 and
// gives 1.
TEST(Conversion, AtolTable) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"90", 90},
      {"", 0},
      {"abc", 0},
      {"  7", 7},
      {"+12", 12},
      {"12a", 12},
      {"1 2", 1},
      {"- 5", 0},
      {"-5", -5},
      {"-99", -99},
      {"\t\n 3", 3},
      {"+-3", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},
      {"4294967297", 1},  // wraps as two's complement
  };
  for (const auto& c : cases) EXPECT_EQ(pc::atol(c.text), c.value) << '"' << c.text << '"';
}

TEST(Random, TheExampleGeneratorOfTheCStandard) {
  scripted::begin(some_calendar_second);
  pc::srand(1);
  EXPECT_EQ(pc::rand(), 16838);
  EXPECT_EQ(pc::rand(), 5758);
  pc::srand(65535);
  // The bounds start at the opposite ends of the range, so the first number drawn replaces them as
  // needed. Both ends, 0 and rand_max, must turn up within the 100000 draws.
  int16_t lowest = pc::rand_max, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int16_t r = pc::rand();
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, pc::rand_max);
}

TEST(Speaker, TonesFollowSoundAndNosoundAndIgnoreFrequenciesBelow19) {
  scripted::begin(some_calendar_second);
  scripted::run([] {
    pc::sound(900);
    pc::delay(100);
    pc::sound(18);  // no effect: 900 Hz goes on
    pc::delay(50);
    pc::nosound();
    pc::delay(10);
    pc::sound(19);
    pc::sleep(1);
    pc::nosound();
  });
  // The first tone runs through the ignored call, 100 + 50 ms. The second starts after the 10 ms
  // of silence, at 160.
  const auto& tones = scripted::tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 900);
  EXPECT_EQ(tones[0].start_ms, 0);
  EXPECT_EQ(tones[0].length_ms, 150);
  EXPECT_EQ(tones[1].hz, 19);
  EXPECT_EQ(tones[1].start_ms, 160);
  EXPECT_EQ(tones[1].length_ms, 1000);
}

TEST(Clock, TimeIsTheLowThirtyTwoBitsOfCalendarSecondsAndWraps) {
  scripted::begin(INT64_C(0x7FFFFFFF));
  scripted::run([] {
    const int32_t before = pc::time();
    pc::sleep(1);
    const int32_t after = pc::time();
    EXPECT_EQ(before, INT32_MAX);
    EXPECT_EQ(after, INT32_MIN);
    // Signed subtraction would overflow here. As unsigned values 0x80000000 - 0x7FFFFFFF is 1, the
    // true number of seconds.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(after) - static_cast<uint32_t>(before)),
              1);
  });
}

// A poll loop that reads the clock sees every calendar second, in order, as it would polling
// without pause, but an idle pass costs a single wake-up per second, not thousands.
TEST(Clock, AnIdlePollLoopWaitsForTheNextSecond) {
  // Starting 250 ms into a second, the seconds turn at 750, 1'750 and so on up to 9'750 ms: ten
  // turns before the key at 10'500, and with the starting second eleven values.
  scripted::begin(some_calendar_second, 250);
  scripted::key_at(10'500, 'q');
  std::vector<int32_t> seen;
  int passes = 0;
  scripted::run([&] {
    while (!pc::kbhit()) {
      ++passes;
      const int32_t now = pc::time();
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
  });
  ASSERT_EQ(seen.size(), 11u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], some_calendar_second + int32_t(i));
  EXPECT_LT(passes, 40);
  EXPECT_EQ(scripted::elapsed_ms(), 10'500);
}

TEST(Clock, APassRightAfterActivitySeesTheSameSecond) {
  // A run of no length must see the second it started in, so the first poll never waits.
  scripted::begin(some_calendar_second, 900);
  // The start at 900 ms leaves 100 ms of the second, so a kbhit that waited for the next one would
  // make the last time() read start + 1.
  scripted::run([] {
    const int32_t start = pc::time();
    pc::nosound();
    EXPECT_EQ(pc::kbhit(), 0);
    EXPECT_EQ(pc::time(), start);
  });
}

TEST(ScriptedWorld, SaysWhyARunEnded) {
  // A getch with no key scheduled can never return, which ends the run as script_exhausted. The
  // endless kbhit loop ends at the limit set by end_at. In the last world sleep(2) still takes two
  // seconds, while the calendar has gone back an hour.
  scripted::begin(some_calendar_second);
  EXPECT_EQ(scripted::run([] { pc::getch(); }).how, scripted::ending::script_exhausted);
  scripted::begin(some_calendar_second);
  scripted::end_at(5000);
  EXPECT_EQ(scripted::run([] {
              for (;;) pc::kbhit();
            }).how,
            scripted::ending::time_limit);
  EXPECT_EQ(scripted::elapsed_ms(), 5000);
  scripted::begin(some_calendar_second);
  scripted::clock_move_at(1000, -3'600'000);
  scripted::run([] {
    pc::sleep(2);
    EXPECT_EQ(pc::time(), some_calendar_second + 2 - 3600);
  });
}

}  // namespace
