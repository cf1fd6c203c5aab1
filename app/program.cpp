/*
 * Leads from the title screen through the settings to an endless loop of runs, which ends through
 * quit_program. One timer_state, held by configure_and_run, is passed by reference to every step.
 * The loop sets start_time just once, before the first run, because countdown_run returns with it
 * already set for the next.
 */
#include "program.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "colors.h"
#include "countdown.h"
#include "graphics.h"
#include "program_flow.h"
#include "settings_prompt.h"
#include "system.h"
#include "timer.h"
#include "title_screen.h"

// Empty until the first number is drawn, which tells draw_run_number that there is nothing to
// erase.
char shown_run_number[shown_run_number_size] = {};

namespace {

constexpr int16_t heading_x = 320;
constexpr int16_t heading_y = 20;
constexpr int16_t heading_charsize = 4;
constexpr int16_t heading_color = colors::light_magenta;
constexpr char heading[] = "Vestrel Quadrin";

constexpr int16_t exit_hint_y = 70;
constexpr int16_t exit_hint_color = colors::light_green;
constexpr char exit_hint[] = "Press ESC to exit";

constexpr int16_t run_number_x = 316;
constexpr int16_t run_number_y = 440;
constexpr int16_t run_number_color = colors::green;
constexpr int16_t small_charsize = 1;

constexpr int quit_exit_code = 2;

void set_run_number_style() {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, small_charsize);
  pc::settextjustify(pc::CENTER_TEXT, pc::TOP_TEXT);
}

// shown_run_number holds five digits, so after run 32767 the count starts again at 1.
void count_next_run(timer_state& state) {
  // The limit is tested before adding, as 32767 + 1 cast back to 16 bits would be negative. The
  // first run goes from 0 to 1.
  state.run_number =
      state.run_number == INT16_MAX ? int16_t{1} : static_cast<int16_t>(state.run_number + 1);
}

// Cuts, never overruns, a text longer than shown_run_number holds; only a negative count, which
// the cycle never reaches, would give one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
void format_run_number(int16_t run_number, char (&text)[shown_run_number_size]) {
  // Pads to three digits: 7 gives 007, while 1000 stays as it is.
  std::snprintf(text, sizeof text, "%03d", run_number);
}
#pragma GCC diagnostic pop

}  // namespace

void run_program() {
  // The cast keeps the low 16 bits of the seconds, so seeds repeat after 65536 seconds.
  pc::srand(static_cast<uint16_t>(pc::time()));
  show_title_screen();
  configure_and_run();
}

void configure_and_run() {
  // The zero fill matters: shown_time must be a terminated text when the first show_time erases
  // it.
  timer_state state = {};
  entry_text entry_buffer = {};
  settings_prompt(state, entry_buffer);
  run_countdown_screen(state);
}

void run_countdown_screen(timer_state& state) {
  open_graphics(countdown_background);
  draw_heading();
  state.remaining = 0;
  // Taken after the heading is drawn, so that opening the screen uses up none of the first run.
  state.start_time = pc::time();
  for (;;) {
    count_next_run(state);
    draw_run_number(state);
    countdown_run(state);
    // Follows the click of reset_countdown, so two clicks, 200 ms in all, pass between the reset
    // and the next run's first drawing.
    click();
  }
}

void draw_heading() {
  pc::settextjustify(pc::CENTER_TEXT, pc::CENTER_TEXT);
  pc::settextstyle(pc::GOTHIC_FONT, pc::HORIZ_DIR, heading_charsize);
  pc::setcolor(heading_color);
  pc::outtextxy(heading_x, heading_y, heading);
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, small_charsize);
  pc::setcolor(exit_hint_color);
  pc::outtextxy(heading_x, exit_hint_y, exit_hint);
}

void open_graphics(int16_t background) {
  // The driver has to be registered before initgraph, which then uses it instead of loading one
  // from a file.
  pc::registerfarbgidriver(pc::EGAVGA);
  pc::registerfarbgifont(pc::GOTH);
  pc::registerfarbgifont(pc::TRIP);
  // Variables, not constants, because initgraph takes their addresses and can write back the
  // driver and mode.
  int16_t driver = pc::VGA;
  int16_t mode = pc::VGAHI;
  pc::initgraph(&driver, &mode, "");
  pc::setbkcolor(background);
}

void quit_program() {
  pc::closegraph();
  pc::exit(quit_exit_code);
}

void draw_run_number(const timer_state& state) {
  // A number is on the screen from the first run on, also once the count has started again at 1.
  if (shown_run_number[0] != '\0') {
    // The old text itself is drawn again, under the same centring: from 999 to 1000 the text
    // widens and its digits shift.
    pc::setcolor(erase_color);
    set_run_number_style();
    pc::outtextxy(run_number_x, run_number_y, shown_run_number);
  }
  char text[shown_run_number_size] = {};
  format_run_number(state.run_number, text);
  std::strcpy(shown_run_number, text);
  pc::setcolor(run_number_color);
  set_run_number_style();
  pc::outtextxy(run_number_x, run_number_y, text);
}
