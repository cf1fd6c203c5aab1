#include "sdl_presenter.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clock_watch.h"
#include "desktop_notification.h"
#include "desktop_placement.h"
#include "display_environment.h"
#include "display_system.h"
#include "machine.h"
#include "screen_drawing.h"
#include "sdl_keys.h"
#include "session_bus.h"
#include "speaker.h"
#include "system.h"
#include "termination.h"
#include "window_output.h"

namespace pc {

namespace {

// The frame assumed where the window manager cannot tell it (a full-screen start, or a display
// driver that does not report frames): a title bar and thin borders.
constexpr window_frame assumed_frame = {40, 4, 8, 4};
// How long a new window waits for the window manager to report its frame before it is fitted
// with the assumed one: openbox reports it as it maps the window, i3 never does, and the
// picture waits for the fit.
constexpr int64_t frame_report_wait_ms = 300;
constexpr Uint32 frame_report_poll_ms = 10;
// How long a full-screen start waits for the window manager to map the window before it draws
// anyway (the picture then appears whenever the window does).
constexpr int window_map_wait_ms = 2000;

struct window_state {
  const display_system* system = nullptr;  // chosen as SDL's video starts
  SDL_Window* window = nullptr;
  const window_output* output = nullptr;  // chosen as the window opens
  bool size_stale = true;                 // the window's size may have changed since measured
  placement where = {1, 0, 0};
  bool fullscreen = false;

  shown_screen shown;  // what the window shows now

  keyboard_state keyboard;

  bool speaker_tried = false;  // speaker_open has been called
  bool has_sound = false;
  uint16_t program_hz = 0;  // what the program asked of the speaker
  int64_t bell_end_ms = 0;  // on the steady clock; 0 when no bell is sounding

  run_phase phase = run_phase::none;  // of the countdown, as last told

  // SDL's own events for what the watcher thread sees: termination_event, then clock_set_event.
  Uint32 termination_event = 0;
  Uint32 clock_set_event = 0;
  int clock_watch_fd = -1;
  int watcher_stop_fd = -1;
  SDL_Thread* watcher = nullptr;
};

window_state state;

// SDL's wait takes an int of milliseconds: a wait too long for it is cut to the longest it takes,
// after which the loop waits again for what is left.
int sdl_timeout_ms(int64_t ms) {
  if (ms <= 0) return 0;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

bool measure_window() {
  if (!state.size_stale) return true;
  int width = 0, height = 0;
  if (!state.output->measure(state.window, width, height)) return false;
  state.size_stale = false;
  state.where = place_picture(width, height);
  state.shown.stale = true;
  return true;
}

// True when a picture went to the screen.
bool show(int64_t now) {
  if (!measure_window()) return false;
  const screen_update update = update_screen(state.shown, now);
  if (update.boxes.empty()) return false;

  color_table colors;
  for (int c = 0; c < color_count; ++c) {
    colors[c] = state.output->pixel(palette_color(static_cast<uint8_t>(c), update.color_zero));
  }
  state.output->show(state.window, update, colors, state.where);
  return true;
}

// Opening the speaker asks the sound server for its devices, which takes tens of milliseconds:
// it is done once the first picture is on the screen, or at the first sound if that is sooner.
void open_speaker_once() {
  if (state.speaker_tried) return;
  state.speaker_tried = true;
  state.has_sound = speaker_open();
}

void end_bell_if_due(int64_t now) {
  if (state.bell_end_ms == 0 || now < state.bell_end_ms) return;
  state.bell_end_ms = 0;
  speaker_set(state.program_hz);
}

// The cursor is set before the window changes, so that SDL's own move of the pointer back to
// where it was (after every change of full-screen) finds the cursor as it is to stay.
void set_fullscreen(bool fullscreen) {
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
  state.output->set_fullscreen(state.window, fullscreen);
  state.fullscreen = fullscreen;
  state.size_stale = true;
}

void queue_codes(const std::vector<uint8_t>& codes, bool& key_arrived) {
  for (uint8_t code : codes) push_key(code);
  if (!codes.empty()) key_arrived = true;
}

void handle(const SDL_Event& event, wait_report& report) {
  // The termination event only wakes the wait, whose own look at the signal reports it.
  if (event.type == state.termination_event) return;
  if (event.type == state.clock_set_event) {
    report.clock_set = true;
    return;
  }
  state.system->note_event(event);
  switch (event.type) {
    case SDL_QUIT:
      report.end = end_request::window_closed;
      break;
    case SDL_KEYDOWN:
      if (is_fullscreen_toggle(event.key.keysym)) {
        if (event.key.repeat == 0) set_fullscreen(!state.fullscreen);
        state.keyboard.text_wanted = false;
        break;
      }
      queue_codes(map_key_down(state.keyboard, event.key.keysym), report.keys);
      break;
    case SDL_TEXTINPUT:
      queue_codes(map_text_input(state.keyboard, event.text.text), report.keys);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        // Decorations drawn by the program (libdecor's, on Wayland) change with the focus, and
        // go out with the window's own surface, which the output commits as it measures.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          state.size_stale = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          state.shown.stale = true;
          break;
        // A compositor that paints the cursor into the screen itself can leave the last one's
        // pixels over a full-screen window that came under the pointer without a move, though
        // the cursor is hidden (mutter nested, now and then after Alt+Enter): drawn whole
        // again, the window paints over them.
        case SDL_WINDOWEVENT_ENTER:
          if (state.fullscreen) state.shown.stale = true;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void sdl_present() {
  const int64_t now = system_steady_ms();
  end_bell_if_due(now);
  if (show(now)) open_speaker_once();
}

wait_report sdl_wait_events(int64_t steady_deadline_ms) {
  wait_report report;
  SDL_Event event;
  for (;;) {
    while (SDL_PollEvent(&event) != 0) handle(event, report);
    queue_codes(settle_key_press(state.keyboard), report.keys);
    sdl_present();
    const int64_t now = system_steady_ms();
    if (state.system->window_lost()) report.end = end_request::window_closed;
    report_termination(report, termination_signal());
    if (report.keys || report.clock_set || report.end != end_request::none ||
        now >= steady_deadline_ms) {
      return report;
    }

    int64_t until = steady_deadline_ms;
    const machine& m = the_machine();
    if (m.mode == display_mode::text && text_blinks(m)) {
      until = std::min(until, next_blink_edge(now));
    }
    if (state.bell_end_ms != 0) until = std::min(until, state.bell_end_ms);
    const int timeout = until == no_deadline ? -1 : sdl_timeout_ms(until - now);
    if (SDL_WaitEventTimeout(&event, timeout) != 0) handle(event, report);
  }
}

void sdl_speaker(uint16_t hz) {
  open_speaker_once();
  state.program_hz = hz;
  if (state.bell_end_ms == 0) speaker_set(hz);
}

void sdl_bell() {
  open_speaker_once();
  if (!state.has_sound) return;
  speaker_set(bell_hz);
  state.bell_end_ms = system_steady_ms() + bell_length_ms;
}

void push_event(Uint32 type) {
  SDL_Event event = {};
  event.type = type;
  SDL_PushEvent(&event);
}

// SDL's wait sleeps on the display connection only, so a termination signal and a set calendar
// clock are turned into SDL events by a thread that sleeps on their descriptors.
int watch_descriptors(void*) {
  enum { stop_fd, termination_fd, clock_fd, watched_count };
  pollfd watched[watched_count] = {{state.watcher_stop_fd, POLLIN, 0},
                                   {termination_wake_fd(), POLLIN, 0},
                                   {state.clock_watch_fd, POLLIN, 0}};
  for (;;) {
    if (poll(watched, watched_count, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (watched[stop_fd].revents != 0) return 0;
    if (watched[termination_fd].revents != 0) {
      push_event(state.termination_event);
      watched[termination_fd].fd = -1;  // it stays readable: one event is all it means
    }
    if ((watched[clock_fd].revents & POLLIN) != 0) {
      if (clock_was_set(state.clock_watch_fd)) push_event(state.clock_set_event);
    } else if (watched[clock_fd].revents != 0) {
      watched[clock_fd].fd = -1;
    }
  }
}

void stop_watcher() {
  if (state.watcher == nullptr) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(state.watcher_stop_fd, &one, sizeof one);
  SDL_WaitThread(state.watcher, nullptr);
  state.watcher = nullptr;
  close(state.watcher_stop_fd);
  state.watcher_stop_fd = -1;
}

// The window goes first: closing an audio device can take a sound server a moment.
[[noreturn]] void sdl_finish(int code) {
  state.bell_end_ms = 0;
  if (state.has_sound) speaker_set(0);
  notification_close();
  stop_watcher();
  const window_output* output = state.output;
  if (output != nullptr) output->close();
  state.output = nullptr;
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  state.window = nullptr;
  if (output != nullptr && output->after_window != nullptr) output->after_window();
  if (state.has_sound) speaker_close();
  state.has_sound = false;
  SDL_Quit();
  std::exit(code);
}

// A person who has turned to other windows is called back at the end of a run: the window asks
// the window manager for attention until it has the focus again, and a notification stays on
// the desktop until the run is reset.
void tell_time_up(const run_state& run) {
  if ((SDL_GetWindowFlags(state.window) & SDL_WINDOW_INPUT_FOCUS) != 0) return;
  SDL_FlashWindow(state.window, SDL_FLASH_UNTIL_FOCUSED);
  notification_show(time_up_summary, run_ended_text(run));
}

// Called just before the picture that shows the change is sent, so that the title goes out in
// the same burst of requests as the readout.
void sdl_run_changed(const run_state& run) {
  SDL_SetWindowTitle(state.window, run_title(run).c_str());
  const bool was_up = state.phase == run_phase::timed_up;
  state.phase = run.phase;
  if (run.phase == run_phase::timed_up && !was_up) tell_time_up(run);
  if (run.phase != run_phase::timed_up && was_up) notification_withdraw();
}

const presenter sdl = {
    .present = sdl_present,
    .wait_events = sdl_wait_events,
    .speaker = sdl_speaker,
    .bell = sdl_bell,
    .finish = sdl_finish,
    .run_changed = sdl_run_changed,
};

// The system whose driver SDL's video started with, which the environment may choose
// (SDL_VIDEODRIVER) whatever driver was asked for; null when none did.
const display_system* init_display() {
  for (const display_system& asked : display_systems()) {
    // Probing a display that is not named only prints the client library's complaints.
    const char* value = std::getenv(asked.named_by);
    if (value == nullptr || *value == '\0') continue;
    try_buses();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, asked.driver);
    bool started = false;
    {
      const compose_table_scope compose;
      started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) continue;
    const char* chosen = SDL_GetCurrentVideoDriver();
    for (const display_system& real : display_systems()) {
      if (chosen != nullptr && std::strcmp(chosen, real.driver) == 0) return &real;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return nullptr;
}

// A window manager reports the frame only once the window is mapped, so a window is fitted to the
// desktop once its frame is known. A manager that gave the window a size of its own (a tiling
// one's tile) keeps it: the picture is laid out for that size.
void fit_window_to_desktop(int asked_width, int asked_height) {
  window_frame frame = assumed_frame;
  const int64_t give_up_ms = system_steady_ms() + frame_report_wait_ms;
  for (;;) {
    SDL_PumpEvents();
    int width = 0, height = 0;
    SDL_GetWindowSize(state.window, &width, &height);
    if (width != asked_width || height != asked_height) return;
    window_frame told = {};
    const frame_report report = state.system->frame_extents(told);
    if (report == frame_report::reported) {
      frame = told;
      break;
    }
    if (report == frame_report::never || system_steady_ms() >= give_up_ms) break;
    SDL_Delay(frame_report_poll_ms);
  }
  const window_fit fit = fit_to_desktop(state.window, frame);
  SDL_SetWindowSize(state.window, fit.width, fit.height);
  SDL_SetWindowPosition(state.window, fit.x, fit.y);
  // A size the manager refused leaves SDL believing in it; asked for the size the window has,
  // SDL takes that in.
  int width = 0, height = 0;
  if (state.system->window_size(width, height) && (width != fit.width || height != fit.height)) {
    SDL_SetWindowSize(state.window, width, height);
  }
}

}  // namespace

const presenter* open_sdl_presenter(bool windowed) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A display server that goes away is reported by the display library, with its message; a
  // write to its closed socket must not end the program first, silently, by SIGPIPE. Without a
  // display the signal goes back to what the terminal presenter expects.
  struct sigaction pipe_action = {};
  pipe_action.sa_handler = SIG_IGN;
  sigemptyset(&pipe_action.sa_mask);
  struct sigaction pipe_before = {};
  sigaction(SIGPIPE, &pipe_action, &pipe_before);
  for (const display_system& each : display_systems()) each.before_start();
  name_users_session_bus();
  state.system = init_display();
  if (state.system == nullptr) {
    sigaction(SIGPIPE, &pipe_before, nullptr);
    return nullptr;
  }
  const display_system& chosen = *state.system;

  // A full-screen start keeps this size for Alt+Enter, with a frame it cannot know yet.
  const int scale = fit_to_desktop(state.window, assumed_frame).scale;
  chosen.before_window();
  // Hidden before there is a window: a pointer that enters it as it is made (a full-screen start
  // on Wayland) never gets the arrow, which a compositor may then leave painted where it was.
  SDL_ShowCursor(windowed ? SDL_ENABLE : SDL_DISABLE);
  Uint32 flags = SDL_WINDOW_RESIZABLE | chosen.window_flags(windowed);
  const auto make_window = [scale](Uint32 with) {
    return SDL_CreateWindow(run_title(run_state{}).c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, screen_width * scale, screen_height * scale,
                            with);
  };
  state.window = make_window(flags);
  if (state.window == nullptr && chosen.retry_without(flags)) state.window = make_window(flags);
  if (state.window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  chosen.window_made(state.window);
  SDL_SetWindowMinimumSize(state.window, screen_width, screen_height);
  state.output =
      chosen.open_output(state.window, windowed, window_map_wait_ms, termination_wake_fd());
  if (windowed) fit_window_to_desktop(screen_width * scale, screen_height * scale);
  if (state.output == nullptr) state.output = sdl_framebuffer_output();
  state.output->placed(state.window);
  state.fullscreen = !windowed;
  SDL_StartTextInput();

  state.termination_event = SDL_RegisterEvents(2);
  state.clock_set_event = state.termination_event + 1;
  state.clock_watch_fd = open_clock_watch();
  state.watcher_stop_fd = eventfd(0, EFD_CLOEXEC);
  if (state.termination_event != static_cast<Uint32>(-1) && state.watcher_stop_fd >= 0) {
    state.watcher = SDL_CreateThread(watch_descriptors, "watcher", nullptr);
  }
  return &sdl;
}

}  // namespace pc
