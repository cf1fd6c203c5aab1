/*
 * Runs the countdown screen in a scripted world of keys and clock moves and checks the tones it
 * sounds, the pictures it shows and the way it ends. A test fills the fixture's settings, start
 * time, script and limit, then calls `run()` for the ending and tones or `screen_at()` for a
 * picture at one moment. Both replay the scenario from its start, so recorded tones and the final
 * record belong to the latest replay and are checked before the next `screen_at()`. Expected
 * pictures are drawn directly with the graphics calls and mostly compared by region.
 */
#include "countdown.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "countdown_test_support.h"
#include "machine.h"
#include "system.h"

namespace {

using namespace countdown_test;
using scripted::ending;

// A tone reduced to the three values the tests compare. The defaulted equality lets whole vectors
// of tones be checked at once, so an extra, missing or reordered tone fails the test.
struct heard {
  uint16_t hz;
  int64_t start_ms;
  int64_t length_ms;
  bool operator==(const heard&) const = default;
};

// Lets a failed comparison print its tones in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const heard& h) {
  return out << h.hz << " Hz at " << h.start_ms << " ms for " << h.length_ms << " ms";
}

std::vector<heard> heard_tones() {
  std::vector<heard> all;
  for (const scripted::tone& t : scripted::tones()) all.push_back({t.hz, t.start_ms, t.length_ms});
  return all;
}

std::vector<int64_t> starts_of(const std::vector<scripted::tone>& tones) {
  std::vector<int64_t> starts;
  starts.reserve(tones.size());
  for (const scripted::tone& t : tones) starts.push_back(t.start_ms);
  return starts;
}

// The chime is a high tone followed directly by a low one. Both helpers take the start of the
// whole chime: for 60'000 the high tone runs to 60'165 and the low one from there to 60'275.
const heard chime_high_at(int64_t ms) {
  return {700, ms, 165};
}
const heard chime_low_at(int64_t ms) {
  return {450, ms + 165, 110};
}
// A click lasts 100 ms, which sets the spacing elsewhere: a stop sounds one, a reset two back to
// back, so the next run begins about 200 ms after the reset key.
const heard click_at(int64_t ms) {
  return {900, ms, 100};
}

TEST_F(CountdownScreen, OpensWithHeadingRunNumberStopPromptAndFullTime) {
  state = settings(5);
  // At 500 ms the first second has not yet turned, so the readout still holds the full time. The
  // whole screen is compared here, not a region, so stray drawing anywhere counts too.
  const scripted::picture seen = screen_at(500);
  const scripted::picture expected = fresh_screen([] {
    pc::settextjustify(pc::CENTER_TEXT, pc::CENTER_TEXT);
    pc::settextstyle(pc::GOTHIC_FONT, pc::HORIZ_DIR, 4);
    pc::setcolor(13);
    pc::outtextxy(320, 20, "Vestrel Quadrin");
    pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
    pc::setcolor(10);
    pc::outtextxy(320, 70, "Press ESC to exit");
    draw_run_number_text("001");
    draw_prompt_text("Press a key to stop timer", 9);
    draw_time_text(226, "00:05:00");
  });
  EXPECT_TRUE(same(expected, seen, "screen"));
}

// Follows one run through time-up, reset and the start of the next. The sample moments are chosen
// to fall between the tones: changing a key time or a tone length means moving them as well.
TEST_F(CountdownScreen, AWholeRunChimesWaitsForAKeyAndStartsTheNextRunAtFullLength) {
  state = settings(1);
  script = [] {
    scripted::key_at(61'000, 'r');
    scripted::key_at(65'000, esc);
  };
  const scripted::outcome ended = run();
  EXPECT_EQ(ended.how, ending::exit);
  EXPECT_EQ(ended.exit_code, 2);
  EXPECT_EQ(heard_tones(), (std::vector<heard>{chime_high_at(60'000), chime_low_at(60'000),
                                               click_at(61'000), click_at(61'100)}));

  // After the chime has ended at 60'275 and before the key at 61'000, so the screen is waiting for
  // the reset.
  const scripted::picture waiting = screen_at(60'500);
  EXPECT_TRUE(same(
      part(fresh_screen([] { draw_prompt_text("Press a key to reset timer", 3); }), prompt_line),
      part(waiting, prompt_line), "reset_prompt"));
  EXPECT_TRUE(same(fresh_time("00:00:00"), part(waiting, readout), "time_up"));

  // Inside the second reset click, which sounds from 61'100 to 61'200. The full time and the stop
  // prompt are already back, but the prompt is in colour 1; the next run redraws it in colour 9.
  const scripted::picture reset = screen_at(61'150);
  EXPECT_TRUE(same(
      part(fresh_screen([] { draw_prompt_text("Press a key to stop timer", 1); }), prompt_line),
      part(reset, prompt_line), "stop_prompt_after_time_up"));
  EXPECT_TRUE(same(fresh_time("00:01:00"), part(reset, readout), "full_time_again"));

  // Past the end of the second click at 61'200, so the next run has drawn its own number and
  // prompt.
  const scripted::picture next = screen_at(61'250);
  EXPECT_TRUE(same(part(fresh_screen([] { draw_run_number_text("002"); }), run_number_place),
                   part(next, run_number_place), "next_run_number"));
  EXPECT_TRUE(same(
      part(fresh_screen([] { draw_prompt_text("Press a key to stop timer", 9); }), prompt_line),
      part(next, prompt_line), "next_stop_prompt"));
}

// The count goes by whole calendar seconds from start_time, whatever the fraction it began at.
TEST_F(CountdownScreen, ARunLastsItsLengthLessUnderOneSecondFromItsStartTime) {
  state = settings(1);
  for (int64_t fraction : {0, 1, 500, 999}) {
    start_fraction_ms = fraction;
    // No key is scripted, so the run goes through its chime to the reset wait and ends there with
    // the script exhausted, well before the four-hour limit.
    EXPECT_EQ(run().how, ending::script_exhausted);
    const std::vector<int64_t> chime = starts_of(tones_of(700));
    ASSERT_EQ(chime.size(), 1u) << fraction;
    // Starting 999 ms into a second, the 60th second turns after 59'001 ms; starting at 0 it takes
    // the full 60'000.
    EXPECT_EQ(chime[0], 60'000 - fraction);
  }
}

TEST_F(CountdownScreen, AStoppedRunClicksWaitsAndWipesTheReadoutUntilTheNextRun) {
  state = settings(5);
  script = [] {
    scripted::key_at(2'500, 's');
    scripted::key_at(4'000, 'r');
    scripted::key_at(9'000, esc);
  };
  const scripted::outcome ended = run();
  EXPECT_EQ(ended.exit_code, 2);
  EXPECT_EQ(heard_tones(), (std::vector<heard>{click_at(2'500), click_at(4'000), click_at(4'100)}));

  // The stop at 2'500 came after two whole seconds, so the readout holds 00:04:58 and no longer
  // follows the clock.
  const scripted::picture stopped = screen_at(3'000);
  EXPECT_TRUE(same(
      part(fresh_screen([] { draw_prompt_text("Press a key to reset timer", 3); }), prompt_line),
      part(stopped, prompt_line), "reset_prompt"));
  EXPECT_TRUE(same(fresh_time("00:04:58"), part(stopped, readout), "stopped_time"));

  // During the second reset click. Unlike a reset after time-up, this one leaves the readout blank
  // and the reset prompt in place until the next run draws its own.
  const scripted::picture reset = screen_at(4'150);
  EXPECT_TRUE(same(blank(readout), part(reset, readout), "wiped"));
  EXPECT_TRUE(same(
      part(fresh_screen([] { draw_prompt_text("Press a key to reset timer", 3); }), prompt_line),
      part(reset, prompt_line), "reset_prompt_stays"));

  const scripted::picture next = screen_at(4'500);
  EXPECT_TRUE(same(fresh_time("00:05:00"), part(next, readout), "next_run"));
}

TEST_F(CountdownScreen, EscAtEveryKeyWaitEndsTheProgramWithExitCode2) {
  struct case_ {
    const char* wait;
    int16_t minutes;
    std::vector<std::pair<int64_t, uint8_t>> keys;
    std::vector<heard> tones;
  };
  for (const case_& c : {
           case_{"stop key", 5, {{2'500, esc}}, {}},
           case_{"reset after a stop", 5, {{2'500, 's'}, {3'000, esc}}, {click_at(2'500)}},
           case_{"reset after time-up",
                 1,
                 {{61'000, esc}},
                 {chime_high_at(60'000), chime_low_at(60'000)}},
       }) {
    state = settings(c.minutes);
    // The script refers to the loop's case, which is valid because each replay happens within the
    // same pass of the loop.
    script = [&c] {
      for (auto [at, code] : c.keys) scripted::key_at(at, code);
    };
    const scripted::outcome ended = run();
    EXPECT_EQ(ended.how, ending::exit) << c.wait;
    EXPECT_EQ(ended.exit_code, 2) << c.wait;
    EXPECT_EQ(heard_tones(), c.tones) << c.wait;
    // The clock stands exactly at the ESC key's time: the program ends without a click or any
    // other delay.
    EXPECT_EQ(scripted::elapsed_ms(), c.keys.back().first) << c.wait;
    EXPECT_EQ(pc::the_machine().mode, pc::display_mode::text) << c.wait;
  }
}

// The second code is already waiting when the first has been handled, so it answers the next key
// wait at once. At 2'500 the first code stops the run with one click, and the second resets it
// with clicks at 2'600 and 2'700.
TEST_F(CountdownScreen, AKeyWithTwoCodesCountsAsTwoKeys) {
  constexpr uint8_t f1 = 0x3B;
  struct case_ {
    const char* name;
    int16_t minutes;
    int64_t at_ms;
    uint8_t second_code;
    ending how;
    std::vector<heard> tones;
  };
  // In the last case the first code resets after time-up, with clicks until 61'200. The second is
  // read at the new run's first pass, 1 ms later, and stops that run, which then waits for a key
  // that isn't scripted.
  for (const case_& c : {
           case_{"stops and resets a run at once",
                 5,
                 2'500,
                 f1,
                 ending::time_limit,
                 {click_at(2'500), click_at(2'600), click_at(2'700)}},
           case_{"ends the program with a second code of ESC",
                 5,
                 2'500,
                 esc,
                 ending::exit,
                 {click_at(2'500)}},
           case_{"resets at time-up and stops the next run at its first pass",
                 1,
                 61'000,
                 f1,
                 ending::script_exhausted,
                 {chime_high_at(60'000), chime_low_at(60'000), click_at(61'000), click_at(61'100),
                  click_at(61'201)}},
       }) {
    state = settings(c.minutes);
    script = [&c] { scripted::extended_key_at(c.at_ms, c.second_code); };
    // Ten seconds are enough for the reactions to both codes and too few for a five-minute run to
    // finish, hence the time limit in the first case.
    const scripted::outcome ended = run(c.at_ms + 10'000);
    EXPECT_EQ(ended.how, c.how) << c.name;
    if (c.how == ending::exit) {
      EXPECT_EQ(ended.exit_code, 2) << c.name;
    }
    EXPECT_EQ(heard_tones(), c.tones) << c.name;
  }
}

// With the ticks off the tones are the warning, the chime and nothing else.
TEST_F(CountdownScreen, TheWarningSoundsOnceAtItsMarkInTheLastHourOnly) {
  struct case_ {
    int16_t minutes;
    bool enabled;
    int16_t mark;
    std::vector<int64_t> warnings;
  };
  // A warning is expected when the count comes down to its mark from above: 5 minutes with mark 1
  // gives 300 - 60 = 240 s. A mark equal to the length, above it or negative gives none, and
  // neither does 60, which lies outside the last hour.
  for (const case_& c : {
           case_{5, true, 1, {240'000}},
           case_{5, false, 1, {}},
           case_{120, true, 30, {5'400'000}},
           case_{5, true, 5, {}},
           case_{5, true, 6, {}},
           case_{90, true, 60, {}},
           case_{5, true, -1, {}},
       }) {
    state = settings(c.minutes, false, c.enabled, c.mark);
    EXPECT_EQ(run().how, ending::script_exhausted);
    EXPECT_EQ(starts_of(tones_of(42)), c.warnings) << c.minutes << " minutes, mark " << c.mark;
    // The warning is a 42 Hz tone followed by a 34 Hz one, so the two must occur equally often.
    EXPECT_EQ(tones_of(34).size(), c.warnings.size());
    EXPECT_EQ(starts_of(tones_of(700)), std::vector<int64_t>{int64_t{c.minutes} * 60'000});
  }
}

TEST_F(CountdownScreen, AWarningMarkOf0SoundsBeforeTheChime) {
  state = settings(2, false, true, 0);
  EXPECT_EQ(run().how, ending::script_exhausted);
  // Mark and end fall on the same pass. The warning takes 330 + 220 = 550 ms, and the chime
  // follows it at 120'550.
  EXPECT_EQ(
      heard_tones(),
      (std::vector<heard>{
          {42, 120'000, 330}, {34, 120'330, 220}, chime_high_at(120'550), chime_low_at(120'550)}));
}

// A pass that jumps from above the mark to below it warns at once, and only that once while the
// clock runs on; a jump within the last hour's marks that lands past none of them does not.
TEST_F(CountdownScreen, TheWarningSoundsWhenAJumpPassesItsMark) {
  struct case_ {
    int16_t minutes, mark;
    int64_t move_by_ms;
    std::vector<int64_t> warnings;
  };
  // Worked for 5 minutes with mark 2: at 10'500 a jump of 200 s leaves 90 s, below the mark, and
  // one of 170 s leaves exactly 120 s, so both warn at once. A jump of 100 s leaves 190 s, and the
  // mark is reached normally at 180'000 - 100'000 = 80'000.
  for (const case_& c : {
           case_{5, 2, 200'000, {10'500}},
           case_{5, 2, 170'000, {10'500}},
           case_{5, 2, 100'000, {80'000}},
           case_{90, 60, 3'000'000, {}},
           case_{90, 30, 3'600'000, {10'500}},
       }) {
    state = settings(c.minutes, false, true, c.mark);
    script = [&c] { scripted::clock_move_at(10'500, c.move_by_ms); };
    // Runs to one second past the shifted end, 101'000 for the first case, so that a second
    // warning later in the count would be heard.
    run(int64_t{c.minutes} * 60'000 - c.move_by_ms + 1'000);
    EXPECT_EQ(starts_of(tones_of(42)), c.warnings)
        << c.minutes << " minutes, mark " << c.mark << ", moved " << c.move_by_ms;
  }
}

TEST_F(CountdownScreen, TheWarningSoundsOnceInEveryRun) {
  state = settings(2, false, true, 1);
  script = [] {
    scripted::key_at(121'000, 'r');
    scripted::key_at(200'000, esc);
  };
  EXPECT_EQ(run().exit_code, 2);
  // The reset clicks end at 121'200, but the second run counts from calendar second 121, so its
  // mark comes at 181'000 and not at 181'200.
  EXPECT_EQ(starts_of(tones_of(42)), (std::vector<int64_t>{60'000, 181'000}));
}

// The square takes its fill from the next two random numbers: colour r1 * 15 / 32768, pattern
// r2 * 11 / 32768.
struct square_fill {
  int16_t pattern, color;
};

// Works out the expected fills by drawing from a restarted generator in the order the screen does,
// colour first. Integer division rounds down: a draw of 16384 gives pattern 5 or colour 7.
std::vector<square_fill> fills_of_a_fresh_generator(int count) {
  test_support::open_scripted_graphics(15);
  std::vector<square_fill> fills;
  for (int i = 0; i < count; ++i) {
    const int32_t r1 = pc::rand();
    const int32_t r2 = pc::rand();
    fills.push_back({static_cast<int16_t>(r2 * 11 / 32768), static_cast<int16_t>(r1 * 15 / 32768)});
  }
  return fills;
}

scripted::picture fresh_square(square_fill fill) {
  return part(fresh_screen([fill] {
                pc::setfillstyle(fill.pattern, fill.color);
                pc::bar(265, 175, 365, 275);
              }),
              square);
}

TEST_F(CountdownScreen, TheSquareIsRepaintedOncePerNewSecondAndKeptAcrossResets) {
  state = settings(5, true);
  script = [] {
    scripted::key_at(3'500, 's');
    scripted::key_at(4'000, 'r');
    scripted::key_at(6'500, esc);
  };
  EXPECT_EQ(run().exit_code, 2);
  // Seconds changed at 1, 2 and 3 s in the first run and at 5 and 6 s in the second.
  const int16_t next_random = pc::rand();
  const std::vector<square_fill> fills = fills_of_a_fresh_generator(5);
  for (size_t i = 0; i < 5; ++i) {
    // Pattern 0 and colour 0 both show as plain background, and two equal fills in a row look like
    // no repaint. Either would let the picture checks pass without proving anything.
    const bool blank_fill = fills[i].pattern == 0 || fills[i].color == 0;
    const bool same_as_before =
        i > 0 && fills[i].pattern == fills[i - 1].pattern && fills[i].color == fills[i - 1].color;
    ASSERT_FALSE(blank_fill || same_as_before) << "the fixture could not tell the repaints apart";
  }
  test_support::open_scripted_graphics(15);
  // Five repaints take two numbers each. The eleventh number must match the one read after the
  // run, which shows that the screen drew neither more nor fewer.
  for (int i = 0; i < 10; ++i) pc::rand();
  EXPECT_EQ(next_random, pc::rand());

  struct seen {
    int64_t at_ms;
    size_t fill;
  };
  // The second fill lasts until just before 3'000. The third stays through the stop, the reset
  // clicks and the first part of the next run, until the second turns at 5'000.
  for (const seen& s : {seen{1'500, 0}, seen{2'999, 1}, seen{3'700, 2}, seen{4'150, 2},
                        seen{4'900, 2}, seen{5'100, 3}, seen{6'400, 4}}) {
    const scripted::picture actual = part(screen_at(s.at_ms), square);
    EXPECT_TRUE(same(fresh_square(fills[s.fill]), actual, "square")) << "at " << s.at_ms;
  }
}

TEST_F(CountdownScreen, WithoutFlashingTicksTheSquareIsNeverDrawn) {
  state = settings(5);
  script = [] { scripted::key_at(5'500, esc); };
  run();
  EXPECT_TRUE(same(blank(square), part(scripted::graphics_picture(), square), "square"));
}

TEST_F(CountdownScreen, ARunOf0MinutesChimesAtItsFirstPassInTheSameSecond) {
  state = settings(0);
  EXPECT_EQ(run().how, ending::script_exhausted);
  const std::vector<heard> tones = heard_tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 700);
  // Allows for the short time before the first pass rather than demanding a tone at exactly 0.
  EXPECT_LE(tones[0].start_ms, 2);
  const scripted::picture waiting = scripted::graphics_picture();
  EXPECT_TRUE(same(fresh_time("00:00:00"), part(waiting, readout), "time_up"));
}

TEST_F(CountdownScreen, ARunOf0MinutesCountsOnBelowZeroWhenTheSecondHasTurned) {
  state = settings(0);
  // One millisecond before the second turns, so the first pass already finds -1 left and the exact
  // zero that brings time-up is missed.
  start_fraction_ms = 999;
  end_ms = 600'000;
  EXPECT_EQ(run().how, ending::time_limit);
  EXPECT_TRUE(scripted::tones().empty());
  EXPECT_TRUE(same(fresh_time("00:00:-1"), part(screen_at(500), readout), "below_zero"));
  // 64'500 ms plus the 999 ms fraction makes 65 whole seconds. Minutes and seconds each carry
  // their own sign, so -65 shows as -1 and -5.
  EXPECT_TRUE(same(fresh_time("00:-1:-5"), part(screen_at(64'500), readout), "minutes_below"));
}

TEST_F(CountdownScreen, ANegativeLengthCountsOnBelowZeroFromItsFirstSecond) {
  state = settings(-5);
  end_ms = 900'000;
  EXPECT_EQ(run().how, ending::time_limit);
  EXPECT_TRUE(scripted::tones().empty());
  // Starts at -300 s and loses 900 more by the cut-off, giving -1200 s, or -20 minutes exactly
  // with hours and seconds at 0.
  EXPECT_EQ(final_state.remaining, -300 - 900);
  EXPECT_EQ(final_state.hours, 0);
  EXPECT_EQ(final_state.minutes, -20);
  EXPECT_EQ(final_state.seconds, 0);
}

TEST_F(CountdownScreen, TheCountFollowsTheCalendarClockSetBack) {
  state = settings(1);
  script = [] { scripted::clock_move_at(10'500, -30'000); };
  EXPECT_EQ(run().how, ending::script_exhausted);
  // The clock loses 30 s during the run, so the 60th calendar second arrives 30 s later on the
  // scenario's own time.
  EXPECT_EQ(starts_of(tones_of(700)), std::vector<int64_t>{90'000});
}

// A run whose end no pass saw (the process suspended across it, the clock set forward past it)
// times up at its next pass as at 00:00:00: the readout, the chime, the reset prompt, and the
// reset key starting the next run. The warning sounds first when the jump passed its mark too.
TEST_F(CountdownScreen, ARunThatPassesItsEndUnseenTimesUpAtItsNextPass) {
  struct case_ {
    const char* what;
    timer_state settings;
    int64_t move_at_ms, move_by_ms;
    std::vector<uint16_t> tones;
  };
  // At 10'500 a move of 51'000 makes 61 whole seconds, one past the end. The move of 60'000 at 500
  // goes from 00:01:00 straight to 00:00:00, where the seconds field reads 00 both before and
  // after, so noticing a change in that field alone would miss it.
  const case_ cases[] = {
      {"far past the end", settings(1), 10'500, 120'000, {700, 450}},
      {"a second past the end", settings(1), 10'500, 51'000, {700, 450}},
      {"onto 00:00:00 with the seconds unchanged", settings(1), 500, 60'000, {700, 450}},
      {"past the warning's mark too",
       settings(5, false, true, 2),
       10'500,
       300'000,
       {42, 34, 700, 450}},
      {"past a mark of 0", settings(1, false, true, 0), 10'500, 70'000, {42, 34, 700, 450}},
      {"a year past the end", settings(1), 10'500, hours_ms * 24 * 365, {700, 450}},
  };
  for (const case_& c : cases) {
    state = c.settings;
    script = [&c] {
      scripted::clock_move_at(c.move_at_ms, c.move_by_ms);
      scripted::key_at(c.move_at_ms + 2'000, 'r');
      scripted::key_at(c.move_at_ms + 4'000, esc);
    };
    EXPECT_EQ(run().exit_code, 2) << c.what;
    // Leaves out the reset clicks and whatever the next run sounds, so what remains is the
    // reaction to the jump.
    std::vector<uint16_t> heard_before_the_key;
    for (const heard& h : heard_tones()) {
      if (h.start_ms < c.move_at_ms + 2'000) heard_before_the_key.push_back(h.hz);
    }
    EXPECT_EQ(heard_before_the_key, c.tones) << c.what;
    EXPECT_EQ(starts_of(tones_of(c.tones[0])).front(), c.move_at_ms) << c.what;

    // A warning and a chime together last 550 + 275 = 825 ms, so the tones are over by now and the
    // reset key is still 500 ms away.
    const scripted::picture waiting = screen_at(c.move_at_ms + 1'500);
    EXPECT_TRUE(same(fresh_time("00:00:00"), part(waiting, readout), "time_up")) << c.what;
    EXPECT_TRUE(same(
        part(fresh_screen([] { draw_prompt_text("Press a key to reset timer", 3); }), prompt_line),
        part(waiting, prompt_line), "reset_prompt"))
        << c.what;
    // The next run begins 2'200 ms after the move and one second turns before the sample at 3'000,
    // so the readout must be one below full: 00:00:59 for one minute, 00:04:59 for five.
    const int32_t full = c.settings.total_seconds;
    char next_second[16];
    std::snprintf(next_second, sizeof next_second, "%02d:%02d:%02d", (full - 1) / 3600,
                  (full - 1) % 3600 / 60, (full - 1) % 60);
    EXPECT_TRUE(
        same(fresh_time(next_second), part(screen_at(c.move_at_ms + 3'000), readout), "next_run"))
        << c.what;
  }
}

// A run whose end is seen counts down to it; the cases that start at or below zero keep
// counting below zero, whichever way the clock is then set.
TEST_F(CountdownScreen, ARunThatStartsAtOrBelowZeroCountsOnBelowZeroPastAnyJump) {
  for (const int16_t minutes : {int16_t{0}, int16_t{-5}}) {
    // The warning is enabled at mark 0 so that the silence checked below covers both the warning
    // and the chime.
    state = settings(minutes, false, true, 0);
    start_fraction_ms = 999;
    end_ms = 300'000;
    script = [] { scripted::clock_move_at(10'500, 120'000); };
    EXPECT_EQ(run().how, ending::time_limit) << minutes;
    EXPECT_TRUE(scripted::tones().empty()) << minutes;
  }
}

// A clock set back while the count waits for its next second is seen at the very next pass.
TEST_F(CountdownScreen, AClockSetBackWhileCountingShowsTheTimeUpByTheStepAtTheNextPass) {
  state = settings(5);
  script = [] { scripted::clock_move_at(10'500, -3'000); };
  EXPECT_TRUE(same(fresh_time("00:04:50"), part(screen_at(10'499), readout), "before"));
  // Ten whole seconds had passed before the step, and 7.5 s remain counted after it, so seven are
  // subtracted from five minutes. A second later it is eight.
  EXPECT_TRUE(same(fresh_time("00:04:53"), part(screen_at(10'501), readout), "at_once"));
  EXPECT_TRUE(same(fresh_time("00:04:52"), part(screen_at(11'501), readout), "counting_on"));
}

// A cue holds everything for its length by the steady clock, whichever way the calendar clock is
// set while it sounds.
TEST_F(CountdownScreen, ACueKeepsItsLengthWhenTheClockIsSetDuringIt) {
  struct cue_case {
    const char* what;
    timer_state settings;
    int64_t key_ms;  // 0: none
    int64_t move_at_ms, move_by_ms;
    int64_t until_ms;
    std::vector<heard> tones;
  };
  const heard warning_high = {42, 60'000, 330}, warning_low = {34, 60'330, 220};
  // Each move falls inside a tone: the click sounds until 2'600, the chime's tones end at 60'165
  // and 60'275, the warning's at 60'330 and 60'550. The warning cases stop at 61'000, before a
  // clock set back 5 s could reach the mark again.
  const cue_case cases[] = {
      {"click, back", settings(5), 2'500, 2'550, -5'000, 10'000, {click_at(2'500)}},
      {"click, forward", settings(5), 2'500, 2'550, 5'000, 10'000, {click_at(2'500)}},
      {"chime, back in its first tone",
       settings(1),
       0,
       60'050,
       -5'000,
       70'000,
       {chime_high_at(60'000), chime_low_at(60'000)}},
      {"chime, forward in its second tone",
       settings(1),
       0,
       60'200,
       5'000,
       70'000,
       {chime_high_at(60'000), chime_low_at(60'000)}},
      {"warning, back in its first tone",
       settings(2, false, true, 1),
       0,
       60'100,
       -5'000,
       61'000,
       {warning_high, warning_low}},
      {"warning, forward in its second tone",
       settings(2, false, true, 1),
       0,
       60'400,
       5'000,
       61'000,
       {warning_high, warning_low}},
  };
  for (const cue_case& c : cases) {
    state = c.settings;
    script = [&c] {
      if (c.key_ms != 0) scripted::key_at(c.key_ms, 's');
      scripted::clock_move_at(c.move_at_ms, c.move_by_ms);
    };
    run(c.until_ms);
    EXPECT_EQ(heard_tones(), c.tones) << c.what;
  }
}

// The calendar time passes 2^31 seconds 30 seconds into the run.
TEST_F(CountdownScreen, ARunAcrossTheCalendarTimePassing2To31SecondsCountsOn) {
  state = settings(1);
  start_second = (int64_t{1} << 31) - 30;
  EXPECT_EQ(run().how, ending::script_exhausted);
  EXPECT_EQ(starts_of(tones_of(700)), std::vector<int64_t>{60'000});
  // The elapsed time must stay a small difference although the start and the current time lie on
  // either side of 2^31.
  EXPECT_EQ(final_state.elapsed, 60);
  EXPECT_TRUE(same(fresh_time("00:00:00"), part(scripted::graphics_picture(), readout), "end"));
}

TEST_F(CountdownScreen, RunNumbersCountUnderTheClockAndStartAgainAt1After32767) {
  struct case_ {
    int16_t before;
    int runs;
    const char* shown;
  };
  // The stored number is that of the previous run, and a run adds one as it starts. Three digits
  // are a minimum, so 999 is followed by 1000, while 32767, the largest 16-bit value, is followed
  // by 1 and not by a negative number.
  for (const case_& c : {case_{0, 1, "001"}, case_{0, 2, "002"}, case_{41, 1, "042"},
                         case_{998, 2, "1000"}, case_{32766, 1, "32767"}, case_{32766, 2, "001"}}) {
    state = settings(5);
    state.run_number = c.before;
    script = [] {
      scripted::key_at(1'000, 's');
      scripted::key_at(1'100, 'r');
    };
    // At 500 the first run is still going. For two runs, the reset at 1'100 clicks until about
    // 1'300, so by 2'000 the second run shows its number.
    const scripted::picture seen = part(screen_at(c.runs == 1 ? 500 : 2'000), run_number_place);
    // `run()` clears this buffer before each replay, so the text found here was written by the run
    // just made.
    EXPECT_STREQ(shown_run_number, c.shown);
    EXPECT_TRUE(same(part(fresh_screen([&c] { draw_run_number_text(c.shown); }), run_number_place),
                     seen, "run_number"))
        << c.shown;
  }
}

}  // namespace
