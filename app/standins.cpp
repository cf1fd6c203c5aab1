// Until the settings prompt and the title screen arrive: a five-minute run with flashing ticks
// and the warning at one minute, and no title screen.
#include "settings_prompt.h"
#include "title_screen.h"

namespace {

constexpr int16_t standin_minutes = 5;
constexpr int16_t standin_warn_minutes = 1;

}  // namespace

void settings_prompt(timer_state& state, entry_text&) {
  state.hours = 0;
  state.minutes = standin_minutes;
  state.seconds = 0;
  state.run_number = 0;
  state.total_seconds = standin_minutes * 60;
  state.reset_seconds = state.total_seconds;
  state.flash_ticks = 1;
  state.warn_enabled = 1;
  state.warn_minutes = standin_warn_minutes;
}

void show_title_screen() {}
