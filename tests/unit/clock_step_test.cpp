// Waits measured against a calendar clock that someone sets back or forward while they run, and
// ended by what the presenter reports.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "presenter.h"
#include "scripted.h"
#include "system.h"
#include "world_test_support.h"

namespace {

struct clock_step {
  int64_t at_ms, by_ms;
};

struct clock_step_case {
  const char* what;
  clock_step steps[2];
  int64_t want_elapsed_ms;
};

// A wait lasts its length: a clock set back must not stretch it by the step (a click sounding
// for an hour), nor one set forward cut it short.
TEST(Waits, AClockSetBackOrForwardLeavesADelayItsLength) {
  const clock_step_case cases[] = {
      {"back 10 minutes at 40 ms", {{40, -600'000}, {0, 0}}, 100},
      {"back an hour at 99 ms", {{99, -3'600'000}, {0, 0}}, 100},
      {"back 1 ms at 55 ms", {{55, -1}, {0, 0}}, 100},
      {"back a day at 3 ms and a minute at 47 ms", {{3, -86'400'000}, {47, -60'000}}, 100},
      {"forward an hour at 40 ms", {{40, 3'600'000}, {0, 0}}, 100},
  };
  for (const clock_step_case& c : cases) {
    scripted::begin(test_support::some_calendar_second);
    for (const clock_step& s : c.steps) {
      if (s.by_ms != 0) scripted::clock_move_at(s.at_ms, s.by_ms);
    }
    scripted::end_at(3'600'000);
    const scripted::outcome how = scripted::run([] { pc::delay(100); });
    EXPECT_EQ(how.how, scripted::ending::exit) << c.what;
    EXPECT_EQ(scripted::elapsed_ms(), c.want_elapsed_ms) << c.what;
  }
}

TEST(Waits, SleepAndSoundCuesKeepTheirLengthWhenTheClockIsSetBack) {
  scripted::begin(test_support::some_calendar_second);
  scripted::clock_move_at(1'000, -3'600'000);
  scripted::clock_move_at(2'050, -60'000);
  scripted::end_at(int64_t{10} * 3'600'000);
  const scripted::outcome how = scripted::run([] {
    pc::sleep(2);
    pc::sound(900);
    pc::delay(100);
    pc::nosound();
  });
  EXPECT_EQ(how.how, scripted::ending::exit);
  ASSERT_EQ(scripted::tones().size(), 1u);
  const scripted::tone& click = scripted::tones()[0];
  EXPECT_EQ(click.start_ms, 2'000);
  EXPECT_EQ(click.length_ms, 100);
}

// Each end a wait can report ends the program with its code through the presenter's finish, which
// gives the display or terminal back: the scripted one reports the code where the C library's
// exit would end the test binary itself.
TEST(Waits, AnEndTheWaitReportsGoesThroughThePresentersFinish) {
  struct end_case {
    pc::wait_report report;
    int want_code;
  };
  static const end_case cases[] = {
      {{.end = pc::end_request::window_closed}, 2},
      {{.end = pc::end_request::interrupted}, 130},
      {{.end = pc::end_request::terminal_lost}, 128 + SIGHUP},
      {{.end = pc::end_request::terminated, .signal = SIGTERM}, 128 + SIGTERM},
  };
  static pc::wait_report reported;
  for (const end_case& c : cases) {
    scripted::begin(test_support::some_calendar_second);
    reported = c.report;
    const scripted::outcome how = scripted::run([] {
      static pc::presenter ending;
      ending = pc::current_presenter();
      ending.wait_events = [](int64_t) { return reported; };
      pc::use_presenter(ending);
      pc::delay(100);
    });
    EXPECT_EQ(how.how, scripted::ending::exit) << c.want_code;
    EXPECT_EQ(how.exit_code, c.want_code);
  }
}

}  // namespace
