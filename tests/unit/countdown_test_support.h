// A countdown screen in the scripted world: a prepared timer record, a script of keys and clock
// moves, and the screen, tones and ending that come out. Each run starts the world afresh, so a
// scenario can be run once to its end and again cut off at any moment to see the screen then.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "graphics.h"
#include "picture.h"
#include "program_flow.h"
#include "scripted.h"
#include "timer.h"
#include "world_test_support.h"

namespace countdown_test {

constexpr int64_t hours_ms = 3'600'000;

// Regions of the countdown screen, corners included.
struct region {
  int x0, y0, x1, y1;
};
constexpr region readout = {220, 290, 500, 360};
constexpr region prompt_line = {180, 92, 560, 132};
constexpr region run_number_place = {260, 434, 372, 472};
constexpr region square = {265, 175, 365, 275};

// The settings the prompt would give for a run of `minutes`.
inline timer_state settings(int16_t minutes, bool flash = false, bool warn = false,
                            int16_t warn_minutes = 0) {
  timer_state state = {};
  state.hours = static_cast<int16_t>(minutes / 60);
  state.minutes = static_cast<int16_t>(minutes % 60);
  state.total_seconds = int32_t{minutes} * 60;
  state.reset_seconds = state.total_seconds;
  state.flash_ticks = flash ? 1 : 0;
  state.warn_enabled = warn ? 1 : 0;
  if (warn) state.warn_minutes = warn_minutes;
  return state;
}

class CountdownScreen : public ::testing::Test {
 protected:
  timer_state state = {};  // as the prompt left it
  int64_t start_second = test_support::some_calendar_second;
  int64_t start_fraction_ms = 0;
  std::function<void()> script = [] {};  // keys and clock moves
  int64_t end_ms = 4 * hours_ms;

  timer_state final_state = {};  // the record when the run was cut off or the program ended

  // The countdown screen opened at the start second, run until it ends or until `until_ms`.
  scripted::outcome run(int64_t until_ms = -1) {
    scripted::begin(start_second, start_fraction_ms);
    script();
    scripted::end_at(until_ms >= 0 ? until_ms : end_ms);
    std::memset(shown_run_number, 0, sizeof shown_run_number);
    final_state = state;
    return scripted::run([this] { run_countdown_screen(final_state); });
  }

  // The whole screen as it stands `at_ms` into the scenario.
  scripted::picture screen_at(int64_t at_ms) {
    run(at_ms);
    return scripted::graphics_picture();
  }

  std::vector<scripted::tone> tones_of(uint16_t hz) const {
    std::vector<scripted::tone> found;
    for (const scripted::tone& t : scripted::tones()) {
      if (t.hz == hz) found.push_back(t);
    }
    return found;
  }
};

inline scripted::picture part(const scripted::picture& p, region r) {
  return scripted::crop(p, r.x0, r.y0, r.x1, r.y1);
}

// A clean countdown-coloured screen with only what `draw` draws on it.
inline scripted::picture fresh_screen(const std::function<void()>& draw) {
  test_support::open_scripted_graphics(15);
  draw();
  return scripted::graphics_picture();
}

inline void draw_time_text(int16_t x, const char* text, int16_t color = 12) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 5);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  pc::setcolor(color);
  pc::outtextxy(x, 300, text);
}

inline void draw_prompt_text(const char* text, int16_t color) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  pc::setcolor(color);
  pc::outtextxy(190, 100, text);
}

inline void draw_run_number_text(const char* text) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, 1);
  pc::settextjustify(pc::CENTER_TEXT, pc::TOP_TEXT);
  pc::setcolor(2);
  pc::outtextxy(316, 440, text);
}

inline scripted::picture fresh_time(const char* text) {
  return part(fresh_screen([text] { draw_time_text(226, text); }), readout);
}

inline scripted::picture blank(region r) {
  return part(fresh_screen([] {}), r);
}

inline ::testing::AssertionResult same(const scripted::picture& expected,
                                       const scripted::picture& actual, const char* what) {
  return test_support::same_picture(expected, actual, test_support::test_name() + "." + what);
}

constexpr uint8_t esc = 27;

}  // namespace countdown_test
