#include "time_display.h"

#include <cstdio>
#include <cstring>

#include "colors.h"
#include "graphics.h"

namespace {

constexpr size_t seventh_character = 6;
constexpr size_t eighth_character = 7;
constexpr size_t ordinary_length = 8;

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

// The tails at 356 and 384 begin at the 7th and 8th characters only while hours and minutes
// take two characters each.
bool has_fixed_layout(const char* text) {
  return std::strlen(text) == ordinary_length && text[2] == ':' && text[5] == ':';
}

// The tail from `first` erases every stroke that changes when the characters before it stay the
// same and stand where the fixed erase points expect them. Otherwise (a skipped second, a set
// clock, a count below zero) the strokes before the tail would stay under the new text.
bool tail_covers_the_change(const char* shown, const char* next, size_t first) {
  if (first == 0) return true;
  return has_fixed_layout(shown) && std::strncmp(shown, next, first) == 0;
}

}  // namespace

void erase_changed_digits(timer_state& state) {
  size_t first = 0;
  int16_t x = time_x;
  if (is_new_ten(state.seconds)) {
    first = seventh_character;
    x = seventh_character_x;
  } else if (state.seconds != 59) {
    first = eighth_character;
    x = eighth_character_x;
  }
  time_text next = {};
  format_time(state, next);
  if (!tail_covers_the_change(state.shown_time, next, first)) {
    first = 0;
    x = time_x;
  }
  pc::setcolor(erase_color);
  pc::outtextxy(x, time_y, state.shown_time + first);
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
