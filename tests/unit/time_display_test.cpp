#include "time_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "countdown_test_support.h"
#include "machine.h"

namespace {

using namespace countdown_test;

struct readout_case {
  const char* name;
  int16_t minutes;
  int64_t clock_move_at_ms;  // 0: the clock runs on undisturbed
  int64_t clock_move_by_ms;
  int64_t seen_at_ms;
  const char* expected;  // drawn afresh in light red at (226, 300)
};

// A failing case is named in the report, not shown as its bytes.
void PrintTo(const readout_case& c, std::ostream* out) {
  *out << c.name;
}

class Readout : public CountdownScreen, public ::testing::WithParamInterface<readout_case> {};

// However far the count moved since the last update (a suspended process, a clock set either
// way), the readout shows the new time and no stroke of the old one.
TEST_P(Readout, ShowsExactlyTheNewTextAfterEveryUpdate) {
  const readout_case& c = GetParam();
  state = settings(c.minutes);
  script = [&c] {
    if (c.clock_move_at_ms != 0) scripted::clock_move_at(c.clock_move_at_ms, c.clock_move_by_ms);
  };
  EXPECT_TRUE(same(fresh_time(c.expected), part(screen_at(c.seen_at_ms), readout), c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, Readout,
    ::testing::Values(readout_case{"run_start", 5, 0, 0, 500, "00:05:00"},
                      readout_case{"new_minute", 5, 0, 0, 1500, "00:04:59"},
                      readout_case{"ordinary_second", 5, 0, 0, 23500, "00:04:37"},
                      readout_case{"new_ten", 5, 0, 0, 21500, "00:04:39"},
                      readout_case{"new_hour", 61, 0, 0, 61500, "00:59:59"},
                      readout_case{"skip_of_2_within_the_units", 5, 15500, 2000, 15800, "00:04:43"},
                      readout_case{"skip_of_2_over_a_new_ten", 5, 19500, 2000, 19800, "00:04:39"},
                      readout_case{"skip_of_2_from_a_ten", 5, 20500, 2000, 20800, "00:04:38"},
                      readout_case{"skip_of_2_from_a_full_minute", 5, 500, 2000, 800, "00:04:58"},
                      readout_case{"skip_of_15", 5, 10500, 15000, 10800, "00:04:35"},
                      readout_case{"skip_of_an_hour", 125, 10500, 3'600'000, 11500, "01:04:49"},
                      readout_case{"skip_of_a_minute_and_a_second", 5, 10500, 61000, 10800,
                                   "00:03:49"},
                      readout_case{"set_back_over_a_ten", 5, 21500, -2000, 21800, "00:04:41"},
                      readout_case{"set_back_over_a_minute", 5, 1500, -3000, 1800, "00:05:02"}),
    [](const ::testing::TestParamInfo<readout_case>& test) { return test.param.name; });

TEST_F(CountdownScreen, TheFirstDrawOfTheProgramErasesNothing) {
  state = settings(5);
  run(500);
  const auto& framebuffer = pc::the_machine().framebuffer;
  int erased = 0;
  for (int y = readout.y0; y <= readout.y1; ++y) {
    for (int x = readout.x0; x <= readout.x1; ++x) erased += framebuffer[y][x] == 15;
  }
  EXPECT_EQ(erased, 0);
  EXPECT_STREQ(final_state.shown_time, "00:05:00");
}

// Far below zero the time text grows: its working text and shown_time never overrun, and a text
// longer than shown_time holds is cut to its first 13 characters.
TEST_F(CountdownScreen, TimeTextsFarBelowZeroStayWithinTheirTexts) {
  struct case_ {
    int16_t minutes;
    int64_t clock_move_by_ms;
    const char* shown;
  };
  for (const case_& c : {
           case_{-6000, 610'000, "-100:-10:-10"},
           case_{-6000, 3'599'000, "-100:-59:-59"},
           case_{-32768, 36'003'119'000, "-10546:-59:-5"},
       }) {
    state = settings(c.minutes);
    script = [&c] { scripted::clock_move_at(500, c.clock_move_by_ms); };
    run(900);
    EXPECT_STREQ(final_state.shown_time, c.shown) << c.minutes << " minutes";
  }
}

// The erase tails of shown_time stay within it whatever text it last held.
TEST(TimeDisplay, ClearingAfterALongTextLeavesNoStroke) {
  test_support::open_scripted_graphics(15);
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 5);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  timer_state state = {};
  state.time_color = 12;
  state.hours = -32768;
  state.minutes = -59;
  state.seconds = -59;
  show_time(state);
  EXPECT_EQ(std::strlen(state.shown_time), 13u);
  clear_time_display(state);
  EXPECT_TRUE(same(blank(readout), part(scripted::graphics_picture(), readout), "cleared"));
}

}  // namespace
