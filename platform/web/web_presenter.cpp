#include "web_presenter.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "machine.h"
#include "screen_drawing.h"
#include "web_keys.h"

extern "C" {
void vq_web_open();
int vq_web_hidden();
int vq_web_take_repaint();
void vq_web_show(const uint32_t* pixels, int x, int y, int width, int height);
int vq_web_next_key(char* code, int code_size, char* key, int key_size);
void vq_web_wait(int timeout_ms);
void vq_web_tone(int hz);
void vq_web_bell(int hz, int length_ms);
void vq_web_finish(int code);
}

namespace pc {

namespace {

constexpr uint16_t bell_hz = 880;
constexpr int bell_length_ms = 120;
constexpr int key_text_size = 64;  // longer than any KeyboardEvent code or key name
constexpr int key_pressed = 16;
constexpr int shift_held = 1, ctrl_held = 2, alt_held = 4, alt_graph_held = 8;
constexpr int longest_timer_ms = 60 * 60 * 1000;  // a browser timer's range is 2^31 ms

struct page_state {
  uint32_t pixels[screen_height][screen_width] = {};  // RGBA, as the canvas takes them
  shown_screen shown;
};

page_state* state = nullptr;

int64_t calendar_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void fill_colors(color_table& colors, uint8_t color_zero) {
  constexpr uint32_t opaque = 0xFF000000u;
  for (int c = 0; c < color_count; ++c) {
    const rgb shown = vga_palette[c == 0 ? color_zero : c];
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
    const web_key_press press = {code,
                                 key,
                                 (held & shift_held) != 0,
                                 (held & ctrl_held) != 0,
                                 (held & alt_held) != 0,
                                 (held & alt_graph_held) != 0};
    for (uint8_t c : map_web_key(press)) {
      push_key(c);
      arrived = true;
    }
  }
}

void web_present() {
  show(calendar_ms());
}

// The one wait of the page: until a key arrives or the calendar clock reaches deadline_ms.
void web_wait_events(int64_t deadline_ms) {
  for (;;) {
    const bool key_arrived = take_keys();
    const int64_t now = calendar_ms();
    show(now);
    if (key_arrived || now >= deadline_ms) return;

    int64_t until = deadline_ms;
    const machine& m = the_machine();
    if (m.mode == display_mode::text && text_blinks(m) && vq_web_hidden() == 0) {
      until = std::min(until, next_blink_edge(now));
    }
    const int64_t timeout =
        until == no_deadline ? -1 : std::min<int64_t>(until - now, longest_timer_ms);
    vq_web_wait(static_cast<int>(timeout));
  }
}

void web_speaker(uint16_t hz) {
  vq_web_tone(hz);
}

void web_bell() {
  vq_web_bell(bell_hz, bell_length_ms);
}

void web_finish(int code) {
  vq_web_finish(code);
}

const presenter web = {
    "web",       [] { return true; }, web_present, web_wait_events,
    calendar_ms, system_steady_ms,    web_speaker, web_bell,
    web_finish,
};

}  // namespace

const presenter& open_web_presenter() {
  static page_state the_page;
  state = &the_page;
  vq_web_open();
  return web;
}

}  // namespace pc
