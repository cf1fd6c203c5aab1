#include "web_presenter.h"

#include <algorithm>
#include <cstdlib>

#include "machine.h"
#include "screen_drawing.h"
#include "screen_reading.h"
#include "web_keys.h"

extern "C" {
void vq_web_open();
int vq_web_hidden();
int vq_web_take_repaint();
void vq_web_show(const uint32_t* pixels, int x, int y, int width, int height);
int vq_web_next_key(char* code, int code_size, char* key, int key_size);
void vq_web_typing(int wanted);
void vq_web_read(const char* whole, const char* to_say);
void vq_web_wait(int timeout_ms);
void vq_web_tone(int hz);
void vq_web_bell(int hz, int length_ms);
void vq_web_finish(int code);
void vq_web_run(const char* title, const char* summary, const char* body, int countdown);
void vq_web_run_end();
}

namespace pc {

namespace {

constexpr int key_text_size = 64;  // longer than any KeyboardEvent code or key name
// The bits of vq_web_next_key's answer, as web_presenter.js's keyFlags gives them.
constexpr int key_pressed = 32;
constexpr int text_typed = 64;  // the key holds typed text, not a key press
constexpr int shift_held = 1, ctrl_held = 2, alt_held = 4, alt_graph_held = 8, num_lock_on = 16;
constexpr int64_t longest_timer_ms = int64_t{60} * 60 * 1000;  // a browser timer's range is 2^31 ms

struct page_state {
  uint32_t pixels[screen_height][screen_width] = {};  // RGBA, as the canvas takes them
  shown_screen shown;
  bool typing = false;
  screen_reader reader;
};

page_state* state = nullptr;

void fill_colors(color_table& colors, uint8_t color_zero) {
  constexpr uint32_t opaque = 0xFF000000u;
  for (int c = 0; c < color_count; ++c) {
    const rgb shown = palette_color(static_cast<uint8_t>(c), color_zero);
    colors[c] = opaque | uint32_t{shown.b} << 16 | uint32_t{shown.g} << 8 | shown.r;
  }
}

void show(int64_t now) {
  if (vq_web_hidden() != 0) return;
  if (vq_web_take_repaint() != 0) state->shown.stale = true;
  const screen_update update = update_screen(state->shown, now);
  if (update.boxes.empty()) return;
  color_table colors;
  fill_colors(colors, update.color_zero);
  constexpr placement unscaled = {1, 0, 0};
  constexpr int pitch = screen_width * static_cast<int>(sizeof(uint32_t));
  uint32_t* pixels = &state->pixels[0][0];
  // The text screen leaves bars above and below it, black like the window's.
  if (update.whole) std::fill(pixels, pixels + ptrdiff_t{screen_width} * screen_height, colors[0]);
  for (const dirty_box& box : update.boxes) {
    scale_into(*update.picture, colors, box, unscaled, pixels, pitch, screen_width, screen_height);
    if (!update.whole)
      vq_web_show(pixels, box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
  }
  if (update.whole) vq_web_show(pixels, 0, 0, screen_width, screen_height);
}

bool take_keys() {
  bool arrived = false;
  char code[key_text_size];
  char key[key_text_size];
  for (;;) {
    const int held = vq_web_next_key(code, key_text_size, key, key_text_size);
    if ((held & key_pressed) == 0) return arrived;
    if ((held & text_typed) != 0) {
      for (uint8_t c : map_web_text(key)) {
        push_key(c);
        arrived = true;
      }
      continue;
    }
    const web_key_press press = {code,
                                 key,
                                 (held & shift_held) != 0,
                                 (held & ctrl_held) != 0,
                                 (held & alt_held) != 0,
                                 (held & alt_graph_held) != 0,
                                 (held & num_lock_on) != 0};
    for (uint8_t c : map_web_key(press)) {
      push_key(c);
      arrived = true;
    }
  }
}

// A phone shows its keyboard only for an editable element with the focus: the page keeps one
// focused while the text screen reads a line or an answer, which is while its cursor shows.
void follow_typing() {
  const machine& m = the_machine();
  const bool typing = m.mode == display_mode::text && m.cursor_visible;
  if (typing == state->typing) return;
  state->typing = typing;
  vq_web_typing(typing ? 1 : 0);
}

// The screen in words for a screen reader, given to the page whenever they change.
void follow_reading() {
  const screen_reading reading = read_screen(state->reader, the_machine());
  if (reading.changed || !reading.to_say.empty())
    vq_web_read(reading.whole.c_str(), reading.to_say.c_str());
}

void web_present() {
  follow_typing();
  follow_reading();
  show(system_steady_ms());
}

// The one wait of the page, on the browser's event loop: until a key arrives or the steady
// deadline. A browser does not tell a page that its clock was set, so a set clock shows only
// as a second left early or late.
wait_report web_wait_events(int64_t steady_deadline_ms) {
  wait_report report;
  for (;;) {
    report.keys = take_keys() || report.keys;
    web_present();
    const int64_t now = system_steady_ms();
    if (report.keys || now >= steady_deadline_ms) return report;

    int64_t until = steady_deadline_ms;
    const machine& m = the_machine();
    if (m.mode == display_mode::text && text_blinks(m) && vq_web_hidden() == 0) {
      until = std::min(until, next_blink_edge(now));
    }
    const int64_t wait_ms = until == no_deadline ? -1 : until - now;
    vq_web_wait(static_cast<int>(std::min(wait_ms, longest_timer_ms)));
  }
}

void web_speaker(uint16_t hz) {
  vq_web_tone(hz);
}

void web_bell() {
  vq_web_bell(bell_hz, static_cast<int>(bell_length_ms));
}

[[noreturn]] void web_finish(int code) {
  vq_web_run_end();
  vq_web_finish(code);
  std::exit(code);
}

// The tab's title follows the run; at a time-up the page may notify (summary and body given),
// and any other state withdraws that notification (none given). While a run shows, the page
// keeps the screen on.
void web_run_changed(const run_state& run) {
  const bool up = run.phase == run_phase::timed_up;
  const bool countdown = run.phase != run_phase::none;
  vq_web_run(run_title(run).c_str(), up ? time_up_summary : "",
             up ? run_ended_text(run).c_str() : "", countdown ? 1 : 0);
}

const presenter web = {
    .present = web_present,
    .wait_events = web_wait_events,
    .speaker = web_speaker,
    .bell = web_bell,
    .finish = web_finish,
    .run_changed = web_run_changed,
};

}  // namespace

const presenter& open_web_presenter() {
  static page_state the_page;
  state = &the_page;
  vq_web_open();
  return web;
}

}  // namespace pc
