/*
 * Runs one countdown by polling the keyboard and the calendar clock until a key or the end stops
 * it. The time left is worked out afresh in every pass from start_time and total_seconds, so a
 * pass held up by a tone loses no time. start_time must be set before countdown_run is called;
 * reset_countdown sets it again for the next run. Texts are removed by drawing them again in
 * erase_color, which works only with the font, size and justification they were drawn with, hence
 * the repeated style calls.
 */
#include "countdown.h"

#include "colors.h"
#include "console.h"
#include "graphics.h"
#include "program_flow.h"
#include "system.h"
#include "time_display.h"

namespace {

constexpr int16_t prompt_charsize = 1;
constexpr int16_t running_time_color = colors::light_red;
constexpr int16_t stop_prompt_color = colors::light_blue;
constexpr int16_t stop_prompt_after_time_up_color = colors::blue;
constexpr int16_t reset_prompt_color = colors::cyan;

constexpr int32_t seconds_per_hour = 3600;
constexpr int32_t seconds_per_minute = 60;
constexpr int32_t square_colors = 15;
constexpr int32_t square_patterns = 11;
constexpr int32_t rand_range = 32768;

void set_prompt_style() {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, prompt_charsize);
}
void set_time_style() {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, time_charsize);
}

void draw_prompt(int16_t color, const char* text) {
  pc::setcolor(color);
  pc::outtextxy(prompt_x, prompt_y, text);
}

void wait_key_or_quit() {
  if (pc::getch() == pc::key_escape) quit_program();
}

// Wraps as two's complement, so a run across the clock's passing 2^31 seconds counts on.
int32_t wrapping_difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Division truncates toward zero, so a negative time gives parts that are zero or negative. 3725
// becomes 1, 2 and 5; -61 becomes 0, -1 and -1.
void split_time(timer_state& state, int32_t time) {
  state.hours = static_cast<int16_t>(time / seconds_per_hour);
  const int32_t r = time % seconds_per_hour;
  state.minutes = static_cast<int16_t>(r / seconds_per_minute);
  state.seconds = r % seconds_per_minute;
}

// A clock set back makes elapsed negative and lengthens the run: with 300 seconds in total and
// elapsed at -10, remaining is 310.
void read_clock(timer_state& state) {
  state.elapsed = wrapping_difference(pc::time(), state.start_time);
  state.remaining = wrapping_difference(state.total_seconds, state.elapsed);
  split_time(state, state.remaining);
}

bool at_warning_mark(const timer_state& state) {
  return state.seconds == 0 && state.minutes == state.warn_minutes && state.hours == 0 &&
         state.warn_enabled != 0;
}

// A pass that jumps over the mark (a suspended process, a clock set forward) still warns. Only
// marks that a count in its last hour can reach are taken, as at_warning_mark takes them.
bool passed_warning_mark(const timer_state& state, int32_t last_remaining) {
  // With warn_minutes 1 the mark is 60: going from 61 to 58 warns, while a run that starts at 60
  // has not crossed it.
  if (state.warn_enabled == 0 || state.warn_minutes < 0 ||
      state.warn_minutes >= seconds_per_hour / seconds_per_minute)
    return false;
  const int32_t mark = int32_t{state.warn_minutes} * seconds_per_minute;
  return last_remaining > mark && state.remaining <= mark;
}

void flash_square() {
  const int32_t r1 = pc::rand();
  const int32_t r2 = pc::rand();
  // Multiplying before dividing scales a number below rand_range to 0 to 14: 32767 * 15 / 32768 is
  // 14. Colour 15, the white background, is therefore left out. The pattern comes out as 0 to 10
  // in the same way.
  const auto color = static_cast<int16_t>(r1 * square_colors / rand_range);
  const auto pattern = static_cast<int16_t>(r2 * square_patterns / rand_range);
  pc::setfillstyle(pattern, color);
  pc::bar(square_left, square_top, square_right, square_bottom);
}

// Both prompts stand at the same place, so the old one is erased before the new one is drawn. The
// justification is set here because draw_run_number leaves centred text in force.
void start_run(timer_state& state) {
  state.time_color = running_time_color;
  set_prompt_style();
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  draw_prompt(erase_color, reset_prompt);
  draw_prompt(stop_prompt_color, stop_prompt);
  set_time_style();
  show_time(state);
}

// One pass of the count. A run that was above zero at its last pass and is at or below zero now
// has passed its end unseen, so it ends as at 00:00:00; a run that starts at or below zero
// counts on below zero until a key.
void count_pass(timer_state& state, int32_t& last_remaining) {
  // Kept before read_clock overwrites it; comparing the two limits redrawing and flashing to
  // passes in which the second changes.
  const int32_t previous_seconds = state.seconds;
  read_clock(state);
  const bool passed_the_end = last_remaining > 0 && state.remaining <= 0;
  const bool warn = passed_warning_mark(state, last_remaining);
  last_remaining = state.remaining;
  // From 2 seconds left to -3, for example, the parts are forced to zero, so that check_time_up
  // sees the end.
  if (passed_the_end) {
    state.remaining = 0;
    split_time(state, 0);
  }
  const bool new_second = state.seconds != previous_seconds;
  if (new_second || passed_the_end) show_time(state);
  // The exact mark and the crossing often fall in the same pass; joined in one condition they
  // sound one warning. The readout is drawn first because the tone holds the loop.
  if ((new_second && at_warning_mark(state)) || warn) warning_tone();
  if (new_second && state.flash_ticks != 0) flash_square();
}

// Unlike stop_run, this puts the stop prompt and the full time back on the screen before
// returning.
void time_up(timer_state& state) {
  pc::setcolor(erase_color);
  set_prompt_style();
  pc::outtextxy(prompt_x, prompt_y, stop_prompt);
  draw_prompt(reset_prompt_color, reset_prompt);
  wait_key_or_quit();
  draw_prompt(erase_color, reset_prompt);
  draw_prompt(stop_prompt_after_time_up_color, stop_prompt);
  reset_countdown(state);
  set_time_style();
  show_time(state);
}

// kbhit leaves the key waiting, so the first wait reads it at once, and ESC quits here. The second
// wait is for a new key, which resets.
void stop_run(timer_state& state) {
  wait_key_or_quit();
  click();
  pc::setcolor(erase_color);
  set_prompt_style();
  pc::outtextxy(prompt_x, prompt_y, stop_prompt);
  draw_prompt(reset_prompt_color, reset_prompt);
  wait_key_or_quit();
  reset_countdown(state);
}

}  // namespace

void countdown_run(timer_state& state) {
  start_run(state);
  // Starting from the full length lets the first pass notice a mark or an end that was already
  // crossed.
  int32_t last_remaining = state.total_seconds;
  for (;;) {
    if (pc::kbhit() != 0) {
      stop_run(state);
      return;
    }
    count_pass(state, last_remaining);
    if (check_time_up(state) != 0) {
      time_up(state);
      return;
    }
  }
}

// The chime is part of the check, so a second call at zero would sound it again.
int16_t check_time_up(const timer_state& state) {
  if (state.hours != 0 || state.minutes != 0 || state.seconds != 0) return 0;
  time_up_chime();
  return 1;
}

// The readout is wiped before the full length is loaded, since clear_time_display first draws the
// current values. The readout restarts from reset_seconds but the count from total_seconds, so the
// two must be equal. start_time is taken before the click, whose 100 ms belong to the new run.
void reset_countdown(timer_state& state) {
  set_time_style();
  clear_time_display(state);
  split_time(state, state.reset_seconds);
  state.remaining = 0;
  state.start_time = pc::time();
  click();
}

void tone(uint16_t frequency, uint16_t milliseconds) {
  pc::sound(frequency);
  pc::delay(milliseconds);
  pc::nosound();
}

void click() {
  tone(900, 100);
}

void time_up_chime() {
  tone(700, 165);
  tone(450, 110);
}

void warning_tone() {
  tone(42, 330);
  tone(34, 220);
}
