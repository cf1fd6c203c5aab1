/*
 * Works out the countdown's phase from the texts drawn and erased and the keys read, all kept in
 * one static record. note_text_drawn sorts each text into prompt, readout or run number; a readout
 * starts or continues the count, and the reset prompt ends it. report_run_state then compares the
 * result with what was last told and passes on only a difference.
 */
#include "run_watch.h"

#include <cstring>
#include <string_view>

#include "app/countdown_prompts.h"
#include "presenter.h"

namespace pc {

namespace {

constexpr char program_name[] = "Vestrel Quadrin";

struct watch {
  run_state run;
  bool stop_prompt_shown = false;
  char readout[run_text_size] = {};  // the readout on the screen now, empty once wiped
  bool readout_wiped = false;        // since the run stopped or timed up
  bool key_read = false;             // during the count
  run_state told;
};

watch w;

// Moves past a number, a minus sign before it allowed, at the front of text.
bool take_number(std::string_view& text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const size_t digits = text.find_first_not_of("0123456789");
  const size_t length = digits == std::string_view::npos ? text.size() : digits;
  text.remove_prefix(length);
  return length > 0;
}

bool take_colon(std::string_view& text) {
  if (!text.starts_with(':')) return false;
  text.remove_prefix(1);
  return true;
}

bool is_run_number(std::string_view text) {
  return take_number(text) && text.empty();
}

bool fits(const char* text) {
  return std::strlen(text) < run_text_size;
}

void copy(char (&to)[run_text_size], const char* text) {
  // strncpy fills the rest of the array with zeros, which the comparison in report_run_state
  // relies on: run_state compares all 16 characters, so bytes left from a longer text would count
  // as a change.
  std::strncpy(to, text, run_text_size - 1);
  to[run_text_size - 1] = '\0';
}

void readout_drawn(const char* text) {
  copy(w.readout, text);
  const run_phase phase = w.run.phase;
  const bool ended = phase == run_phase::stopped || phase == run_phase::timed_up;
  if (!w.stop_prompt_shown || (ended && !w.readout_wiped)) return;
  // Cleared only on entering the count: later readouts of the same run must not forget a key read
  // earlier in it.
  if (phase != run_phase::counting) w.key_read = false;
  w.run.phase = run_phase::counting;
  copy(w.run.time_left, text);
}

void readout_erased(const char* text) {
  if (std::strcmp(text, w.readout) != 0) return;
  w.readout[0] = '\0';
  w.readout_wiped = true;
}

void reset_prompt_shown() {
  if (w.run.phase != run_phase::counting) return;
  w.run.phase = w.key_read ? run_phase::stopped : run_phase::timed_up;
  // Erasing readouts while counting may have set this already, so it starts over here; otherwise a
  // mere redraw after the end could begin a new count.
  w.readout_wiped = false;
}

}  // namespace

void note_screen_cleared() {
  // Carried over the clear so that report_run_state still sees the run vanish and tells the
  // presenter.
  const run_state told = w.told;
  w = watch{};
  w.told = told;
}

void note_text_drawn(const char* text, bool visible) {
  if (std::strcmp(text, stop_prompt) == 0) {
    w.stop_prompt_shown = visible;
  } else if (std::strcmp(text, reset_prompt) == 0) {
    if (visible) reset_prompt_shown();
  } else if (!fits(text)) {
    return;
  } else if (is_time_readout(text)) {
    if (visible) {
      readout_drawn(text);
    } else {
      readout_erased(text);
    }
  } else if (visible && is_run_number(text)) {
    copy(w.run.run_number, text);
  }
}

void note_key_read() {
  if (w.run.phase == run_phase::counting) w.key_read = true;
}

void report_run_state() {
  if (w.run == w.told) return;
  w.told = w.run;
  const presenter& p = current_presenter();
  if (p.run_changed != nullptr) p.run_changed(w.run);
}

void reset_run_watch() {
  w = watch{};
}

bool is_time_readout(std::string_view text) {
  // Each step removes its piece from the front: "00:-1:-5" loses 00, a colon, -1, a colon and -5
  // and passes with nothing left, while "00:24" fails at the second colon.
  return take_number(text) && take_colon(text) && take_number(text) && take_colon(text) &&
         take_number(text) && text.empty();
}

std::string run_title(const run_state& run) {
  switch (run.phase) {
    case run_phase::counting:
      return std::string(run.time_left) + " - " + program_name;
    case run_phase::stopped:
      return std::string("Stopped at ") + run.time_left + " - " + program_name;
    case run_phase::timed_up:
      return std::string(time_up_summary) + " - " + program_name;
    case run_phase::none:
      break;
  }
  return program_name;
}

std::string run_ended_text(const run_state& run) {
  return std::string("Run ") + run.run_number + " has ended.";
}

}  // namespace pc
