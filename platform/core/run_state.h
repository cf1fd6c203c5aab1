// What the program's countdown is doing, as the platform reads it from what the program draws,
// for presenters that tell of it outside the picture: a window's title, a call for attention, a
// notification, a page's tab.
//
// The platform knows the countdown screen by its own texts: a readout drawn as H:M:S, the stop
// and reset prompts (the program's one copy of them, app/countdown_prompts.h), the run number
// drawn as digits. Counting starts when a readout is drawn while the stop prompt is shown; the
// reset prompt then means stopped if a key was read during the count and timed up if none was;
// stopped and timed up last until the readout, wiped by the reset, is drawn again. Anything else
// (the title screen, the settings prompt, graphics closed) is no run at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

enum class run_phase : uint8_t { none, counting, stopped, timed_up };

constexpr int run_text_size = 16;  // room for the longest readout and run number, terminated

struct run_state {
  run_phase phase = run_phase::none;
  char time_left[run_text_size] = {};   // the readout last shown ("00:24:59"), while counting or
                                        // stopped; empty otherwise
  char run_number[run_text_size] = {};  // the run number last shown ("001"), empty before one
  bool operator==(const run_state&) const = default;
};

// Whether a text is a readout of the time, H:M:S, each a number that may have a minus sign before
// it ("00:24:59", "00:-1:-5"): the countdown's readout among the texts on the screen.
bool is_time_readout(std::string_view text);

// What a notification of a run's end says: "Time is up", and "Run 001 has ended.".
constexpr char time_up_summary[] = "Time is up";
std::string run_ended_text(const run_state& run);

// The title that tells the state: "Vestrel Quadrin" with no run, "00:24:59 - Vestrel Quadrin"
// while counting, "Stopped at 00:24:59 - Vestrel Quadrin", "Time is up - Vestrel Quadrin".
std::string run_title(const run_state& run);

}  // namespace pc
