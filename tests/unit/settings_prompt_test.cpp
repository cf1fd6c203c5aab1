/*
 * Runs settings_prompt against scripted keys and checks the timer state, the entry buffer, the
 * bells and the screen it leaves. A typist queues the keys before the run starts; run_prompt then
 * runs the prompt and collects a prompt_result. Screen checks read the one global machine after
 * the run, so they describe the latest run and must come before the next one. Layouts are compared
 * cell by cell with an expected_screen, while smaller checks read back a stretch of text.
 */
#include "settings_prompt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "machine.h"
#include "scripted.h"

namespace {

constexpr int64_t start_seconds = 1'700'000'000;
constexpr uint8_t startup = pc::startup_attribute;
constexpr uint8_t red = 4;
constexpr uint8_t cyan = 3;
// 142 is 128, the blink bit, plus 14, yellow, on background 0.
constexpr uint8_t blinking_yellow = 142;
constexpr uint8_t f1_scan = 59;      // F1: 0, then ';'
constexpr uint8_t alt_2_scan = 121;  // Alt-2: 0, then the code of 'y'

struct prompt_result {
  timer_state state{};
  entry_text entry{};
  // Stays false when the run ends while the prompt is still waiting; the fields filled from the
  // prompt's return mean something only when this is true.
  bool returned = false;
  scripted::outcome how{};
  size_t keys_left = 0;
};

// Keys go in one after another, 100 ms apart, each as a separate press.
struct typist {
  int64_t at_ms = 100;
  void type(const std::string& keys) {
    for (char c : keys) {
      scripted::key_at(at_ms, static_cast<uint8_t>(c));
      at_ms += 100;
    }
  }
  // One press delivers both codes, so the time advances once.
  void two_code_key(uint8_t scan_code) {
    scripted::extended_key_at(at_ms, scan_code);
    at_ms += 100;
  }
};

prompt_result run_prompt(const timer_state& before, const std::function<void(typist&)>& script) {
  scripted::begin(start_seconds);
  typist keys;
  script(keys);
  prompt_result r;
  r.state = before;
  r.how = scripted::run([&] {
    // The prompt works on the result's own state and entry, so what it wrote can be read even if
    // it never returns. The keys are counted right at the return, before anything else could read
    // them.
    settings_prompt(r.state, r.entry);
    r.returned = true;
    r.keys_left = pc::the_machine().keys.size();
  });
  return r;
}

prompt_result run_prompt(const std::function<void(typist&)>& script) {
  return run_prompt(timer_state{}, script);
}

// The screen as the prompt should leave it: blank cells in the start-up attribute, with texts and
// the blanks cprintf writes painted over them.
struct expected_screen {
  pc::text_cell cells[pc::text_rows][pc::text_columns] = {};
  expected_screen() {
    for (auto& row : cells) {
      for (auto& cell : row) cell = {' ', startup};
    }
  }
  // Rows and columns count from 1, as in the console calls, and the array from 0. The text does
  // not wrap, so it must fit in its row.
  void paint(int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells[row - 1][column - 1 + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]), attribute};
    }
  }
  void blanks(int row, int first, int last, uint8_t attribute) {
    paint(row, first, std::string(static_cast<size_t>(last - first + 1), ' '), attribute);
  }
};

// Every cell that differs, as "row,column: got 'c'/attr, want 'c'/attr".
std::string screen_differences(const expected_screen& want) {
  // An empty result means the screens match. A cell holding byte 0 differs from one holding a
  // space here, although both look blank.
  std::string out;
  const pc::machine& m = pc::the_machine();
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      const pc::text_cell got = m.cells[row][column];
      const pc::text_cell w = want.cells[row][column];
      if (got.character != w.character || got.attribute != w.attribute) {
        out += std::to_string(row + 1) + "," + std::to_string(column + 1) + ": got '" +
               static_cast<char>(got.character) + "'/" + std::to_string(got.attribute) +
               ", want '" + static_cast<char>(w.character) + "'/" + std::to_string(w.attribute) +
               "\n";
      }
    }
  }
  return out;
}

std::string screen_text(int row, int column, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += static_cast<char>(
        pc::the_machine().cells[row - 1][column - 1 + static_cast<int>(i)].character);
  }
  return out;
}

// The questions and the blanks before them, as far as both layouts share them.
void paint_common_rows(expected_screen& s, const std::string& run_length) {
  s.blanks(2, 1, 35, red);
  s.paint(2, 36, "MINUTES: ", red);
  // Typed minutes keep the start-up attribute, while the y/n answers further down take the colour
  // of their question.
  s.paint(2, 45, run_length, startup);
  s.blanks(5, 1, 25, cyan);
  s.paint(5, 26, "Enable flashing clock ticks? ", cyan);
  s.paint(5, 55, "y", cyan);
  // The next question is preceded by 54 blanks and starts one row down in the column after the
  // answer: 25 blanks fill columns 56 to 80 of row 6, and the other 29 push the text to column 30
  // of row 7.
  s.blanks(6, 56, 80, cyan);
  s.blanks(7, 1, 29, cyan);
  s.paint(7, 30, "Enable time warning? ", cyan);
}

TEST(SettingsPrompt, LayoutWithTheWarningOn) {
  const prompt_result r = run_prompt([](typist& k) {
    k.type("90\r");
    k.type("yy");
    k.type("5\r");
    // This key ends the closing wait; without it the prompt would not return.
    k.type("x");
  });
  ASSERT_TRUE(r.returned) << scripted::describe(r.how);

  expected_screen s;
  paint_common_rows(s, "90");
  s.paint(7, 51, "y", cyan);
  s.blanks(7, 52, 80, cyan);
  s.blanks(8, 1, 29, cyan);
  s.paint(8, 30, "At how many minutes? ", cyan);
  s.paint(8, 51, "5", startup);
  s.blanks(21, 1, 29, blinking_yellow);
  s.paint(21, 30, "PRESS A KEY TO BEGIN", blinking_yellow);
  EXPECT_EQ(screen_differences(s), "");
  EXPECT_FALSE(pc::the_machine().cursor_visible);
}

TEST(SettingsPrompt, LayoutWithTheWarningOff) {
  const prompt_result r = run_prompt([](typist& k) {
    k.type("7\r");
    k.type("yn");
    k.type("x");
  });
  ASSERT_TRUE(r.returned) << scripted::describe(r.how);

  expected_screen s;
  paint_common_rows(s, "7");
  s.paint(7, 51, "n", cyan);
  s.blanks(19, 1, 29, blinking_yellow);
  s.paint(19, 30, "PRESS A KEY TO BEGIN", blinking_yellow);
  EXPECT_EQ(screen_differences(s), "");
  EXPECT_FALSE(pc::the_machine().cursor_visible);
}

TEST(SettingsPrompt, CursorShowsWhileAskingAndHidesForTheClosingLine) {
  scripted::begin(start_seconds);
  scripted::text_at(100, "1\r");
  scripted::text_at(200, "nn");
  scripted::key_at(1000, 'x');
  std::vector<std::string> seen;
  // Notes the cursor, counted from 1, at each moment the screen is shown. It first waits at column
  // 45, after the nine characters of "MINUTES: " from column 36, and last at column 50, after
  // twenty characters from column 30.
  scripted::on_present([&] {
    const pc::machine& m = pc::the_machine();
    seen.push_back(std::to_string(m.cursor_row + 1) + "," + std::to_string(m.cursor_column + 1) +
                   (m.cursor_visible ? " shown" : " hidden"));
  });
  timer_state state{};
  entry_text entry{};
  scripted::run([&] { settings_prompt(state, entry); });
  // Waiting for the minutes, then for the key to begin after "PRESS A KEY TO BEGIN".
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "2,45 shown");
  EXPECT_EQ(seen.back(), "19,50 hidden");
}

struct entry_case {
  const char* typed;  // the keys of one entry, up to the key that ends it
  int16_t m;
  // The split truncates toward zero, so both parts carry the sign: -99 gives -1 hour and -39
  // minutes, and -99 * 60 = -5940 seconds.
  int16_t hours, minutes;
  int32_t total_seconds;
  int bells;
};

// Both entries go through the same conversion: each case is typed as the run length and again as
// the warning minute.
TEST(SettingsPrompt, FieldsFromEntries) {
  // Leading blanks are skipped, one sign may stand directly before the digits, and reading stops
  // at the first other character, so "1 2" is 1 and "+ 5" is 0. In "1234" the 4 is refused with a
  // bell, leaving 123; in "12\b3" the backspace removes the 2, leaving 13.
  const entry_case cases[] = {
      {"90\r", 90, 1, 30, 5400, 0},   {"999\r", 999, 16, 39, 59940, 0},
      {"\r", 0, 0, 0, 0, 0},          {"ab\r", 0, 0, 0, 0, 0},
      {"  7\r", 7, 0, 7, 420, 0},     {"+12\r", 12, 0, 12, 720, 0},
      {"12a\r", 12, 0, 12, 720, 0},   {"1 2\r", 1, 0, 1, 60, 0},
      {"+ 5\r", 0, 0, 0, 0, 0},       {"- 5\r", 0, 0, 0, 0, 0},
      {"-5\r", -5, 0, -5, -300, 0},   {"-99\r", -99, -1, -39, -5940, 0},
      {"1234\r", 123, 2, 3, 7380, 1}, {"12\b3\r", 13, 0, 13, 780, 0},
  };
  for (const entry_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry \"" << c.typed << "\"");
    const prompt_result r = run_prompt([&](typist& k) {
      k.type(c.typed);
      // The second y turns the warning on, without which the second entry would not be asked for.
      k.type("yy");
      k.type(c.typed);
      k.type("x");
    });
    ASSERT_TRUE(r.returned) << scripted::describe(r.how);
    EXPECT_EQ(r.state.hours, c.hours);
    EXPECT_EQ(r.state.minutes, c.minutes);
    EXPECT_EQ(r.state.seconds, 0);
    EXPECT_EQ(r.state.total_seconds, c.total_seconds);
    EXPECT_EQ(r.state.reset_seconds, c.total_seconds);
    EXPECT_EQ(r.state.warn_minutes, c.m);
    EXPECT_EQ(scripted::bell_count(), 2 * c.bells);
  }
}

TEST(SettingsPrompt, AFourthCharacterIsRefusedAndNotStored) {
  const prompt_result r = run_prompt([](typist& k) { k.type("9876\rnnx"); });
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.state.total_seconds, 987 * 60);
  EXPECT_STREQ(r.entry, "987");
  EXPECT_EQ(scripted::bell_count(), 1);
  // The blank after 987 shows that the refused 6 was not echoed either.
  EXPECT_EQ(screen_text(2, 45, 4), "987 ");
}

// An entry ended by the end of input before any character yields 0, like an empty entry; in
// particular the warning minute does not pick up the run length still in the buffer.
TEST(SettingsPrompt, EndOfInputOnAnEmptyEntryYieldsZero) {
  for (const char end_of_input :
       {static_cast<char>(pc::key_ctrl_d), static_cast<char>(pc::key_ctrl_z)}) {
    SCOPED_TRACE(static_cast<int>(end_of_input));
    const prompt_result first = run_prompt([&](typist& k) {
      k.type(std::string(1, end_of_input));
      k.type("nnx");
    });
    ASSERT_TRUE(first.returned);
    EXPECT_EQ(first.state.total_seconds, 0);

    const prompt_result second = run_prompt([&](typist& k) {
      k.type("90\ryy");
      k.type(std::string(1, end_of_input));
      k.type("x");
    });
    ASSERT_TRUE(second.returned);
    EXPECT_EQ(second.state.total_seconds, 5400);
    // Proves that the second entry was really reached, so the 0 below comes from it and not from a
    // skipped question.
    EXPECT_EQ(second.state.warn_enabled, 1);
    EXPECT_EQ(second.state.warn_minutes, 0);
  }
}

// The prompt sets its own fields and nothing else; with the warning off the warning minute keeps
// whatever the record held.
TEST(SettingsPrompt, TouchesOnlyItsFields) {
  timer_state before;
  // A fill that is neither 0 nor a plausible setting, so both a field left unset and a field
  // wrongly written stand out.
  std::memset(&before, 0x5A, sizeof before);
  const prompt_result r = run_prompt(before, [](typist& k) { k.type("2\rnnx"); });
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(r.state.hours, 0);
  EXPECT_EQ(r.state.minutes, 2);
  EXPECT_EQ(r.state.seconds, 0);
  EXPECT_EQ(r.state.run_number, 0);
  EXPECT_EQ(r.state.total_seconds, 120);
  EXPECT_EQ(r.state.reset_seconds, 120);
  EXPECT_EQ(r.state.flash_ticks, 0);
  EXPECT_EQ(r.state.warn_enabled, 0);
  EXPECT_EQ(r.state.warn_minutes, before.warn_minutes);
  EXPECT_EQ(r.state.time_color, before.time_color);
  // Compared as raw bytes, since the fill leaves no terminating zero for a string comparison.
  EXPECT_EQ(std::memcmp(r.state.shown_time, before.shown_time, sizeof before.shown_time), 0);
  EXPECT_EQ(r.state.start_time, before.start_time);
  EXPECT_EQ(r.state.elapsed, before.elapsed);
  EXPECT_EQ(r.state.remaining, before.remaining);
}

TEST(SettingsPrompt, OnlyYAndCapitalYAnswerYes) {
  struct {
    char key;
    int16_t yes;
  } const cases[] = {{'y', 1},  {'Y', 1}, {'n', 0}, {'N', 0},
                     {'\r', 0}, {27, 0},  {'j', 0}, {'1', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    const prompt_result r = run_prompt([&](typist& k) {
      k.type("1\r");
      // The same key answers both questions. ESC (27) is a plain no here and does not end the
      // program.
      k.type(std::string(2, c.key));
      if (c.yes) k.type("3\r");
      k.type("x");
    });
    ASSERT_TRUE(r.returned) << scripted::describe(r.how);
    EXPECT_EQ(r.state.flash_ticks, c.yes);
    EXPECT_EQ(r.state.warn_enabled, c.yes);
    // After a no the prompt leaves this field alone, so the 0 is the value the record started
    // with.
    EXPECT_EQ(r.state.warn_minutes, c.yes ? 3 : 0);
    EXPECT_EQ(r.keys_left, 0u);
  }
}

// Enter as an answer goes back to column 1 of the question's row, so the next text is pushed
// further right than usual.
TEST(SettingsPrompt, EnterAsAnAnswerIsACarriageReturn) {
  // Enter leaves the cursor in column 1 of row 5, so the 54 blanks all fit in row 6 and the
  // question starts at column 55 there, not at column 30 of row 7. The closing line moves up one
  // row with it, from 19 to 18.
  const prompt_result after_flash = run_prompt([](typist& k) { k.type("1\r\rnx"); });
  ASSERT_TRUE(after_flash.returned);
  EXPECT_EQ(screen_text(5, 26, 30), "Enable flashing clock ticks?  ");
  EXPECT_EQ(screen_text(6, 55, 22), "Enable time warning? n");
  EXPECT_EQ(screen_text(7, 30, 21), std::string(21, ' '));
  EXPECT_EQ(screen_text(18, 30, 20), "PRESS A KEY TO BEGIN");

  const prompt_result after_warning = run_prompt([](typist& k) { k.type("1\ry\rx"); });
  ASSERT_TRUE(after_warning.returned);
  EXPECT_EQ(screen_text(7, 30, 22), "Enable time warning?  ");
  EXPECT_EQ(screen_text(19, 30, 20), "PRESS A KEY TO BEGIN");
}

// Takes byte 0 as well as a space, since a two-code key is answered by its 0 and the cell should
// merely look blank.
bool empty_cell(int row, int column) {
  const uint8_t c = pc::the_machine().cells[row - 1][column - 1].character;
  return c == 0 || c == ' ';
}

// A two-code key answers with its 0, which is no and keeps the layout; its second code is the next
// key read.
TEST(SettingsPrompt, TwoCodeKeyAtTheFlashingQuestion) {
  const prompt_result no_then_no = run_prompt([](typist& k) {
    k.type("1\r");
    // The 0 says no to flashing, and 59, which is ';', then answers the warning question, also no.
    // With Alt-2 below, the second code is 'y', so the warning is turned on and its minute is
    // asked for.
    k.two_code_key(f1_scan);
    k.type("x");
  });
  ASSERT_TRUE(no_then_no.returned);
  EXPECT_EQ(no_then_no.state.flash_ticks, 0);
  EXPECT_EQ(no_then_no.state.warn_enabled, 0);
  EXPECT_TRUE(empty_cell(5, 55));
  EXPECT_EQ(screen_text(7, 30, 22), "Enable time warning? ;");
  EXPECT_EQ(screen_text(19, 30, 20), "PRESS A KEY TO BEGIN");

  const prompt_result no_then_yes = run_prompt([](typist& k) {
    k.type("1\r");
    k.two_code_key(alt_2_scan);
    k.type("4\rx");
  });
  ASSERT_TRUE(no_then_yes.returned);
  EXPECT_EQ(no_then_yes.state.flash_ticks, 0);
  EXPECT_EQ(no_then_yes.state.warn_enabled, 1);
  EXPECT_EQ(no_then_yes.state.warn_minutes, 4);
  EXPECT_EQ(screen_text(8, 30, 22), "At how many minutes? 4");
}

TEST(SettingsPrompt, TwoCodeKeyAtTheWarningQuestionAlsoBegins) {
  const prompt_result r = run_prompt([](typist& k) {
    k.type("1\ry");
    // No further key is typed: the 0 says no to the warning and the second code then ends the
    // closing wait.
    k.two_code_key(f1_scan);
  });
  ASSERT_TRUE(r.returned) << scripted::describe(r.how);
  EXPECT_EQ(r.state.warn_enabled, 0);
  EXPECT_TRUE(empty_cell(7, 51));
  EXPECT_EQ(screen_text(19, 30, 20), "PRESS A KEY TO BEGIN");
  EXPECT_EQ(r.keys_left, 0u);
}

TEST(SettingsPrompt, TwoCodeKeyAtTheClosingWaitIsConsumedWhole) {
  const prompt_result r = run_prompt([](typist& k) {
    k.type("1\rnn");
    // A second code left behind would be taken as a key press by whatever reads the keyboard next.
    k.two_code_key(f1_scan);
  });
  ASSERT_TRUE(r.returned) << scripted::describe(r.how);
  EXPECT_EQ(r.keys_left, 0u);
}

TEST(SettingsPrompt, ClosingWaitHoldsUntilAKey) {
  // The script stops after the two answers, so the run ends as exhausted inside the closing wait,
  // with its line already on the screen.
  const prompt_result r = run_prompt([](typist& k) { k.type("1\rnn"); });
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(r.how.how, scripted::ending::script_exhausted);
  EXPECT_EQ(screen_text(19, 30, 20), "PRESS A KEY TO BEGIN");
}

}  // namespace
