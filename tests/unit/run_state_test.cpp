// The countdown's state as the platform reads it from the program's drawing and tells the
// presenter: whole uses of the program in the scripted world, read back as the titles told.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program.h"
#include "run_state.h"
#include "scripted.h"
#include "world_test_support.h"

namespace {

constexpr uint8_t esc = 27;
constexpr int64_t begin_ms = 4000;  // the key that starts the first run

// Title screen, prompt for a run of `minutes` (flashing and warning off), the first run begun at
// begin_ms, early in a calendar second.
void begin_use(const char* minutes) {
  scripted::begin(test_support::some_calendar_second);
  scripted::key_at(2500, 'k');
  scripted::text_at(3000, std::string(minutes) + "\r");
  scripted::key_at(3200, 'n');
  scripted::key_at(3400, 'n');
  scripted::key_at(begin_ms, 'b');
}

// The title the presenter would show at_ms into the script.
std::string title_at(int64_t at_ms) {
  pc::run_state run;
  for (const scripted::run_report& r : scripted::runs()) {
    if (r.at_ms > at_ms) break;
    run = r.run;
  }
  return pc::run_title(run);
}

struct moment {
  int64_t at_ms;
  const char* title;
};

void expect_titles(const std::vector<moment>& moments) {
  for (const moment& m : moments) {
    EXPECT_EQ(title_at(m.at_ms), m.title) << "at " << m.at_ms << " ms";
  }
}

void run_to_esc(int64_t esc_ms) {
  scripted::key_at(esc_ms, esc);
  const scripted::outcome how = scripted::run([] { run_program(); });
  ASSERT_EQ(how.exit_code, 2) << scripted::describe(how);
}

// A one-minute run to its end and reset, a second one stopped and reset, ESC in the third.
TEST(RunState, TitlesOfAWholeUse) {
  begin_use("1");
  scripted::key_at(70'000, 'r');
  scripted::key_at(75'000, 's');
  scripted::key_at(77'000, 'r');
  run_to_esc(80'000);

  expect_titles({
      {1000, "Vestrel Quadrin"},  // the title screen
      {3900, "Vestrel Quadrin"},  // the prompt
      {begin_ms + 100, "00:01:00 - Vestrel Quadrin"},
      {5500, "00:00:59 - Vestrel Quadrin"},
      {63'500, "00:00:01 - Vestrel Quadrin"},
      {64'400, "Time is up - Vestrel Quadrin"},
      {69'900, "Time is up - Vestrel Quadrin"},
      {70'050, "Time is up - Vestrel Quadrin"},  // the reset's click, the readout wiped
      {70'150, "00:01:00 - Vestrel Quadrin"},
      {74'900, "00:00:56 - Vestrel Quadrin"},
      {75'050, "00:00:56 - Vestrel Quadrin"},  // the stop key's click
      {75'150, "Stopped at 00:00:56 - Vestrel Quadrin"},
      {76'900, "Stopped at 00:00:56 - Vestrel Quadrin"},
      {77'400, "00:01:00 - Vestrel Quadrin"},
      {79'500, "00:00:58 - Vestrel Quadrin"},
  });
  EXPECT_STREQ(scripted::runs().back().run.run_number, "003");
}

// Each change is told once: one report a second while counting, none between.
TEST(RunState, ToldOnceForEachChange) {
  begin_use("1");
  run_to_esc(30'500);
  const std::vector<scripted::run_report>& runs = scripted::runs();
  ASSERT_FALSE(runs.empty());
  for (size_t i = 1; i < runs.size(); ++i) {
    EXPECT_FALSE(runs[i].run == runs[i - 1].run) << "told twice at " << runs[i].at_ms << " ms";
  }
  EXPECT_EQ(runs.size(), 27u) << "00:01:00 at 4 s, then each second to 00:00:34 at 30 s";
}

// The reset prompt tells stopped from timed up by whether a key was read during the count, not by
// the readout: a key a moment before the end stops the run at 00:00:01, a run of no minutes is
// timed up at once, and a two-code key stops a run as any other does.
TEST(RunState, StoppedOrTimedUp) {
  struct scenario {
    const char* name;
    const char* minutes;
    std::vector<uint8_t> stop_keys;
    int64_t stop_ms;
    int64_t look_ms;
    const char* title;
    int64_t clock_move_ms = 0;  // the calendar clock moved forward at 20 s
  };
  const std::vector<scenario> scenarios = {
      {"a key in the last second",
       "1",
       {'s'},
       63'900,
       65'900,
       "Stopped at 00:00:01 - Vestrel Quadrin"},
      {"no minutes", "0", {}, 0, 65'900, "Time is up - Vestrel Quadrin"},
      // its second code is the reset key at once, after the stop's click
      {"F1, a two-code key", "1", {0, 59}, 10'000, 10'150, "Stopped at 00:00:55 - Vestrel Quadrin"},
      // a run whose 00:00:00 went by unseen
      {"the clock set past the end", "1", {}, 0, 20'500, "Time is up - Vestrel Quadrin", 120'000},
  };
  for (const scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    begin_use(s.minutes);
    for (uint8_t key : s.stop_keys) scripted::key_at(s.stop_ms, key);
    if (s.clock_move_ms != 0) scripted::clock_move_at(20'000, s.clock_move_ms);
    run_to_esc(66'000);
    EXPECT_EQ(title_at(s.look_ms), s.title);
  }
}

// A 0-minute run whose first look at the clock falls in the next second counts on below zero,
// with no end: it is counting, never timed up.
TEST(RunState, BelowZeroIsCounting) {
  scripted::begin(test_support::some_calendar_second);
  scripted::key_at(2500, 'k');
  scripted::text_at(3000, "0\r");
  scripted::key_at(3200, 'n');
  scripted::key_at(3400, 'n');
  scripted::key_at(4999, 'b');
  run_to_esc(8000);
  expect_titles({{7500, "00:00:-3 - Vestrel Quadrin"}});
}

}  // namespace
