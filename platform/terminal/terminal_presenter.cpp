#include "terminal_presenter.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "clock_watch.h"
#include "held_errors.h"
#include "machine.h"
#include "pc_keys.h"
#include "speaker.h"
#include "terminal_cells.h"
#include "terminal_graphics_mode.h"
#include "terminal_image.h"
#include "terminal_keys.h"
#include "terminal_layout.h"
#include "terminal_look.h"
#include "terminal_modes.h"
#include "terminal_output.h"
#include "terminal_screen.h"
#include "termination.h"

namespace pc {

namespace {

constexpr int64_t ns_per_second = 1'000'000'000;
// The tones of one cue follow each other without a gap; a longer silence starts a new cue.
constexpr int64_t cue_gap_ms = 50;
constexpr size_t read_chunk = 256;

// Names the characters that draw graphics in cells, for a terminal whose font lacks the ones
// chosen for it.
constexpr const char* cells_variable = "VQ_TERMINAL_CELLS";
// A terminal answers at once; one far away, over a slow link, within this.
constexpr int answer_wait_ms = 1000;
// The cell size assumed for images the user asked for when the terminal tells no pixel size.
constexpr int assumed_cell_width = 8, assumed_cell_height = 16;

struct terminal {
  bool open = false;
  SCREEN* screen = nullptr;
  termios found_modes{};
  bool unicode = false;
  int colors = dark_color_count;  // 16 when the terminal has the bright eight of its own
  cell_style style = cell_style::plain;

  int own_signals_fd = -1;
  int clock_watch_fd = -1;

  key_decoder keys;

  int columns = 0, lines = 0;
  bool repaint_all = true;
  bool screen_unknown = true;  // what the terminal shows may not be what ncurses thinks
  display_mode shown_mode = display_mode::text;
  uint64_t shown_version = 0;
  uint8_t shown_background = 0;
  bool showed_message = false;
  int shown_first_row = 0;

  graphics_mode graphics = graphics_mode::cells;
  bool images_shown = false;
  int pixel_width = 0, pixel_height = 0;  // the text area's, for images
  int answered_cell_width = 0, answered_cell_height = 0;
  image_screen images;

  bool audio = false;   // there is an audio device
  bool remote = false;  // over SSH: the audio device is the far machine's, the bell the person's
  uint16_t speaker_hz = 0;
  int64_t silent_since_ms = INT64_MIN / 2;
};

terminal t;
terminal_refusal refusal = terminal_refusal::none;

int cursor_row_of(const machine& m) {
  return std::clamp(m.cursor_row, 0, text_rows - 1);
}

void update_size() {
  winsize size{};
  const bool sized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
  if (sized && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  if (t.columns != COLS || t.lines != LINES) {
    t.columns = COLS;
    t.lines = LINES;
    t.repaint_all = true;
  }
  if (sized && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
    t.pixel_width = size.ws_xpixel;
    t.pixel_height = size.ws_ypixel;
  } else {
    t.pixel_width = t.columns * t.answered_cell_width;
    t.pixel_height = t.lines * t.answered_cell_height;
  }
}

// Images are written past ncurses, which is then told nothing: the cursor goes back to where
// ncurses left it, hidden.
void draw_graphics_images(const machine& m, bool whole) {
  curs_set(0);
  forget_cursor();
  refresh();
  std::string bytes;
  const source_picture source{&m.framebuffer[0][0], screen_width, screen_height,
                              m.background_color};
  draw_images(t.images, source, take_dirty_box(), whole, t.columns, t.lines, t.pixel_width,
              t.pixel_height, bytes);
  int y = 0, x = 0;
  getyx(curscr, y, x);
  bytes += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
  write_all(STDOUT_FILENO, bytes);
  t.images_shown = true;
}

// Takes the images off the terminal before a picture that replaces them all.
void clear_graphics_images() {
  if (!t.images_shown) return;
  std::string bytes;
  clear_images(t.images, bytes);
  write_all(STDOUT_FILENO, bytes);
  t.images_shown = false;
}

void ask_for_graphics(graphics_request request) {
  if (request == graphics_request::cells) return;
  std::string typed;
  const bool multiplexed =
      inside_multiplexer(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
  const terminal_answers answers =
      ask_terminal(STDIN_FILENO, STDOUT_FILENO, answer_wait_ms, multiplexed, typed);
  t.graphics = choose_graphics_mode(request, answers, multiplexed);
  if (answers.kitty_keyboard) use_kitty_keyboard();
  t.images.mode = t.graphics;
  const bool told = answers.pixel_width > 0 && answers.pixel_height > 0 && COLS > 0 && LINES > 0;
  t.answered_cell_width = told ? answers.pixel_width / COLS : assumed_cell_width;
  t.answered_cell_height = told ? answers.pixel_height / LINES : assumed_cell_height;
  std::vector<uint8_t> codes;
  decode_key_bytes(t.keys, typed, steady_ms(), codes);
  for (uint8_t code : codes) push_key(code);
}

bool too_small() {
  return t.columns < least_columns || t.lines < least_lines;
}

void present() {
  if (!t.open) return;
  const terminal_output output;
  if (!output) return;
  const machine& m = the_machine();
  const bool held = too_small();
  const int cursor_row = cursor_row_of(m);
  const text_view view = text_view_of(t.columns, t.lines, cursor_row);
  // A view that moved shows every row in a new place.
  const bool whole = t.repaint_all || m.mode != t.shown_mode ||
                     m.background_color != t.shown_background || t.showed_message ||
                     (m.mode == display_mode::text && view.first_row != t.shown_first_row);
  if (!whole && m.picture_version == t.shown_version) return;
  if (whole) {
    // ncurses knows nothing of the images: the cells under them are written again.
    clear_screen(t.columns, t.lines, t.screen_unknown || t.images_shown);
    clear_graphics_images();
  }
  if (held) {
    if (whole || !t.showed_message) draw_message();
  } else if (m.mode == display_mode::text) {
    draw_text(m, view, cursor_row, t.unicode);
  } else if (t.graphics != graphics_mode::cells) {
    draw_graphics_images(m, whole);
  } else {
    draw_cells(m, t.style, t.unicode, whole);
  }
  refresh();
  t.repaint_all = false;
  t.screen_unknown = false;
  t.showed_message = held;
  t.shown_mode = m.mode;
  t.shown_version = m.picture_version;
  t.shown_background = m.background_color;
  t.shown_first_row = view.first_row;
}

void handle_own_signals() {
  const terminal_output output;
  const own_signals_seen seen = take_own_signals();
  if (seen.suspend) {
    speaker_set(0);
    stop_as_suspended();
    speaker_set(t.speaker_hz);
    drop_own_signals();
  }
  if (!seen.any) return;
  // After a stop the terminal may have been reset and written over by others, even sent back to
  // its main screen when the stop was not ours.
  reset_prog_mode();
  if (seen.continued && !seen.suspend) return_to_alternate_screen();
  t.screen_unknown = true;
  t.repaint_all = true;
  update_size();
  present();
}

// While the terminal is too small to show the program, Ctrl-C ends it, as the message says: the
// keys go on to the program, which goes on unseen. A terminal that is gone ends the program as a
// hang-up would.
void read_keys(bool too_small_now, wait_report& report) {
  char bytes[read_chunk];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    report.end = end_request::terminal_lost;
    return;
  }
  if (n < 0) return;
  std::vector<uint8_t> codes;
  decode_key_bytes(t.keys, std::string_view(bytes, static_cast<size_t>(n)), steady_ms(), codes);
  bool is_second_code = false;
  const cc_t suspend_key = t.found_modes.c_cc[VSUSP];
  for (uint8_t code : codes) {
    if (too_small_now && code == key_ctrl_c && !is_second_code) {
      report.end = end_request::interrupted;
    } else if (suspend_key != _POSIX_VDISABLE && code == suspend_key && !is_second_code) {
      // The suspend key reported as a key (modifyOtherKeys) never reached the terminal's driver.
      raise(SIGTSTP);
    } else {
      push_key(code);
      report.keys = true;
    }
    is_second_code = code == 0 && !is_second_code;
  }
}

bool settle_escape() {
  std::vector<uint8_t> codes;
  decode_key_timeout(t.keys, steady_ms(), codes);
  for (uint8_t code : codes) push_key(code);
  return !codes.empty();
}

// How long poll may sleep: to the steady deadline, to the end of a lone ESC's wait; nullptr for
// no limit.
const timespec* sleep_limit(int64_t steady_deadline_ms, timespec& limit) {
  int64_t ns = INT64_MAX;
  if (steady_deadline_ms == no_wait) {
    ns = 0;
  } else if (steady_deadline_ms != no_deadline) {
    ns = steady_deadline_ms * ns_per_ms - steady_ns();
  }
  const int64_t escape_ms = key_decoder_deadline(t.keys);
  if (escape_ms != INT64_MAX) ns = std::min(ns, escape_ms * ns_per_ms - steady_ns());
  if (ns == INT64_MAX) return nullptr;
  ns = std::max<int64_t>(ns, 0);
  limit.tv_sec = static_cast<time_t>(ns / ns_per_second);
  limit.tv_nsec = static_cast<long>(ns % ns_per_second);
  return &limit;
}

// ppoll refuses more descriptors than the process may open, closed ones (-1) counted: with few
// descriptors allowed and a pipe that could not be made, it would fail at every call. Only the
// open ones are passed, and their answers put back in place.
template <size_t N>
int poll_open_descriptors(pollfd (&fds)[N], const timespec* sleep) {
  pollfd open_fds[N] = {};
  size_t count = 0;
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) open_fds[count++] = fd;
  }
  const int ready = ppoll(open_fds, count, sleep, nullptr);
  size_t next = 0;
  for (pollfd& fd : fds) fd.revents = fd.fd >= 0 ? open_fds[next++].revents : 0;
  return ready;
}

// A terminal too small for the screen holds only the drawing: time, sound and keys go on, and the
// terminal shows the screen as it is once it grows.
wait_report wait_events(int64_t steady_deadline_ms) {
  wait_report report;
  if (!t.open) return report;
  for (;;) {
    enum { keys_fd, own_signals_fd, termination_fd, clock_fd, watched_count };
    pollfd fds[watched_count] = {{STDIN_FILENO, POLLIN, 0},
                                 {t.own_signals_fd, POLLIN, 0},
                                 {termination_wake_fd(), POLLIN, 0},
                                 {t.clock_watch_fd, POLLIN, 0}};
    timespec limit{};
    const timespec* sleep = sleep_limit(steady_deadline_ms, limit);
    if (termination_signal() == 0 && poll_open_descriptors(fds, sleep) > 0) {
      if (fds[own_signals_fd].revents & POLLIN) handle_own_signals();
      if ((fds[clock_fd].revents & POLLIN) && clock_was_set(t.clock_watch_fd)) {
        report.clock_set = true;
      }
      if (fds[keys_fd].revents & POLLIN) {
        read_keys(too_small(), report);
      } else if (fds[keys_fd].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        report.end = end_request::terminal_lost;
      }
    }
    report.keys = settle_escape() || report.keys;
    report_termination(report, termination_signal());
    if (report.end != end_request::none) return report;
    if (report.keys || report.clock_set || steady_ms() >= steady_deadline_ms) {
      return report;
    }
  }
}

void speaker(uint16_t hz) {
  if (!t.open) return;
  const int64_t now = steady_ms();
  if (t.audio) speaker_set(hz);
  if ((!t.audio || t.remote) && hz != 0 && t.speaker_hz == 0 &&
      now - t.silent_since_ms >= cue_gap_ms) {
    if (const terminal_output output; output) beep();
  }
  if (hz == 0 && t.speaker_hz != 0) t.silent_since_ms = now;
  t.speaker_hz = hz;
}

void bell() {
  if (!t.open) return;
  if (const terminal_output output; output) beep();
}

// A terminal that does not read is not waited for: it gets the restore that does not block, and
// what ncurses would still write goes nowhere; the errors held back meanwhile are offered it
// without waiting.
void give_back_terminal() {
  if (!t.open) return;
  t.open = false;
  speaker_set(0);
  speaker_close();
  const bool reading = takes_output_within(STDOUT_FILENO, last_output_wait_ms);
  if (reading) {
    give_back_key_reports();
  } else {
    restore_now();
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      dup2(nowhere, STDOUT_FILENO);
      close(nowhere);
    }
  }
  endwin();
  restore_signal_handlers();
  release_standard_error();
}

[[noreturn]] void finish(int code) {
  give_back_terminal();
  std::exit(code);
}

// ncurses takes over a suspend key that it finds at its default, and then ignores it for the
// length of every screen update, so that a Ctrl-Z typed while the picture is drawn would be lost.
// Shown one ignored while it starts, it leaves the key alone from then on; the key is given its
// own disposition back at once, and the program's handler once its pipe is made.
SCREEN* start_ncurses() {
  struct sigaction ignore = {}, found = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTSTP, &ignore, &found);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  sigaction(SIGTSTP, &found, nullptr);
  return screen;
}

const presenter terminal_presenter = {
    .present = present,
    .wait_events = wait_events,
    .speaker = speaker,
    .bell = bell,
    .finish = finish,
};

}  // namespace

terminal_refusal last_terminal_refusal() {
  return refusal;
}

const presenter* open_terminal_presenter(graphics_request graphics) {
  if (t.open) return &terminal_presenter;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0) return nullptr;
  if (tcgetattr(STDIN_FILENO, &t.found_modes) != 0) return nullptr;
  // The locale's tables and the terminal's description are read from files: without a
  // descriptor for them, the locale would fall back to ASCII and the terminal's type look
  // unknown. The termination pipe gives its two up for them, as the program does without the
  // pipe where it could not be made.
  const auto probe_descriptor = [] { return open("/dev/null", O_RDONLY | O_CLOEXEC); };
  int probe = probe_descriptor();
  if (probe < 0 && errno == EMFILE && termination_wake_fd() >= 0) {
    give_up_termination_wake();
    probe = probe_descriptor();
  }
  if (probe < 0 && (errno == EMFILE || errno == ENFILE)) {
    refusal = terminal_refusal::no_descriptors;
    return nullptr;
  }
  if (probe >= 0) close(probe);
  std::setlocale(LC_CTYPE, "");
  t.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* asked = std::getenv(cells_variable);
  t.style = choose_cell_style(t.unicode, name, cell_style_named(asked != nullptr ? asked : ""));

  t.screen = start_ncurses();
  if (t.screen == nullptr) {
    refusal = terminal_refusal::unknown_type;
    return nullptr;
  }
  std::string ignored;
  if (!capability("cup", ignored) || !has_colors()) {
    endwin();
    delscreen(t.screen);
    return nullptr;
  }
  hold_standard_error();
  start_color();
  t.colors = COLORS >= bright_color_count && COLOR_PAIRS >= bright_color_count * bright_color_count
                 ? bright_color_count
                 : dark_color_count;
  set_up_screen_colors(t.colors);
  noecho();
  nonl();
  cbreak();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_key_modes();
  ask_for_key_reports(name);
  t.keys.terminfo_keys.clear();
  for (const std::string& key : terminfo_key_capabilities()) {
    std::string bytes;
    // Only escape sequences: a key sent as one control byte is read as that byte.
    if (capability(key.c_str(), bytes) && bytes.size() > 2 && bytes[0] == '\x1b') {
      t.keys.terminfo_keys.push_back({key, bytes});
    }
  }

  t.own_signals_fd = install_own_signal_handlers();
  arm_emergency_restore(t.found_modes);
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(give_back_terminal) == 0;

  if (t.clock_watch_fd < 0) t.clock_watch_fd = open_clock_watch();
  t.open = true;
  t.repaint_all = true;
  t.screen_unknown = true;
  forget_cursor();
  update_size();
  present();
  // Asked once the program's screen is up, so that whatever a terminal shows of a query it does
  // not know (the Linux console prints an escape it cannot parse) goes with the repaint after.
  ask_for_graphics(graphics);
  t.repaint_all = true;
  t.screen_unknown = true;
  update_size();
  present();
  // Asking a sound server for its devices takes tens of milliseconds: after the first picture.
  t.audio = speaker_open();
  const auto set = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  t.remote = set("SSH_CONNECTION") || set("SSH_TTY");
  return &terminal_presenter;
}

}  // namespace pc
