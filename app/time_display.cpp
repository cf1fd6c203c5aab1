#include "time_display.h"

#include <cstdio>
#include <cstring>

#include "colors.h"
#include "graphics.h"

namespace {

constexpr size_t seventh_character = 6;
constexpr size_t eighth_character = 7;

// The working text is as large as shown_time, and snprintf cuts the rare longer text (hours of
// -10000 and less) so that neither is ever overrun.
using time_text = char[shown_time_size];

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
void format_time(const timer_state& state, time_text& text) {
  std::snprintf(text, sizeof text, "%02d:%02d:%02ld", state.hours, state.minutes,
                static_cast<long>(state.seconds));
}
#pragma GCC diagnostic pop

bool is_new_ten(int32_t seconds) {
  return seconds == 9 || seconds == 19 || seconds == 29 || seconds == 39 || seconds == 49;
}

}  // namespace

void erase_changed_digits(timer_state& state) {
  pc::setcolor(erase_color);
  if (state.seconds == 59) {
    pc::outtextxy(time_x, time_y, state.shown_time);
  } else if (is_new_ten(state.seconds)) {
    pc::outtextxy(seventh_character_x, time_y, state.shown_time + seventh_character);
  } else {
    pc::outtextxy(eighth_character_x, time_y, state.shown_time + eighth_character);
  }
}

void show_time(timer_state& state) {
  time_text text = {};
  format_time(state, text);
  erase_changed_digits(state);
  pc::setcolor(state.time_color);
  pc::outtextxy(time_x, time_y, text);
  std::strcpy(state.shown_time, text);
}

void clear_time_display(timer_state& state) {
  show_time(state);
  pc::setcolor(erase_color);
  pc::outtextxy(time_x, time_y, state.shown_time);
}
