// Waits measured against a calendar clock that someone sets back or forward while they run.
#include <gtest/gtest.h>

#include <cstdint>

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
  scripted::end_at(10 * 3'600'000);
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

}  // namespace
