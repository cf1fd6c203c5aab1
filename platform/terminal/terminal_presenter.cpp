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
#include "console.h"
#include "cp437.h"
#include "machine.h"
#include "sdl_speaker.h"
#include "terminal_cells.h"
#include "terminal_keys.h"
#include "terminal_layout.h"
#include "terminal_scale.h"
#include "termination.h"

namespace pc {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t ns_per_second = 1'000'000'000;
// The tones of one cue follow each other without a gap; a longer silence starts a new cue.
constexpr int64_t cue_gap_ms = 50;
constexpr size_t read_chunk = 256;

constexpr wchar_t no_such_character = L'?';

constexpr int bright_bit = 8;
constexpr int dark_color_count = 8;
// The PC's colour order (blue before red) onto the terminal's (red before blue).
constexpr short terminal_color_of[dark_color_count] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                       COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                       COLOR_YELLOW, COLOR_WHITE};
constexpr uint8_t message_color = 7;
// Names the characters that draw graphics in cells, for a terminal whose font lacks the ones
// chosen for it.
constexpr const char* cells_variable = "VQ_TERMINAL_CELLS";

constexpr int fatal_signals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int own_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr size_t emergency_capacity = 256;

// What one terminal cell was last given.
struct cell_look {
  wchar_t character;
  short pair;
  attr_t attributes;
  bool operator==(const cell_look&) const = default;
};
constexpr cell_look blank_look = {L' ', 0, A_NORMAL};

struct terminal {
  bool open = false;
  SCREEN* screen = nullptr;
  termios found_modes{};
  bool unicode = false;
  int colors = dark_color_count;  // 16 when the terminal has the bright eight of its own
  cell_style style = cell_style::plain;

  int signal_pipe[2] = {-1, -1};
  int clock_watch_fd = -1;
  struct sigaction previous_actions[NSIG] = {};

  key_decoder keys;

  int columns = 0, lines = 0;
  bool repaint_all = true;
  bool screen_unknown = true;  // what the terminal shows may not be what ncurses thinks
  display_mode shown_mode = display_mode::text;
  uint64_t shown_version = 0;
  uint8_t shown_background = 0;
  bool showed_message = false;
  int cursor_state = -1;
  int shown_first_row = 0;
  std::vector<cell_look> shown;
  scaled_picture scaled;

  bool audio = false;  // there is an audio device
  uint16_t speaker_hz = 0;
  int64_t silent_since_ms = INT64_MIN / 2;
};

terminal t;

// Written from a signal handler, so kept in plain memory.
char emergency_bytes[emergency_capacity];
size_t emergency_length = 0;
termios emergency_modes{};
volatile std::sig_atomic_t emergency_armed = 0;

int64_t clock_ns(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return int64_t{ts.tv_sec} * ns_per_second + ts.tv_nsec;
}

int64_t monotonic_ms() {
  return clock_ns(CLOCK_MONOTONIC) / ns_per_ms;
}

int64_t floor_div(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

bool capability(const char* name, std::string& out) {
  const char* s = tigetstr(name);
  // terminfo's own mark for "not a string capability" is the address -1.
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (s == nullptr || s == not_a_string) return false;
  out = s;
  return true;
}

// Colour pairs are numbered background x colours + foreground; pair 0, black on black, is the
// terminal's default as far as this program is concerned.
short pair_number(int foreground, int background) {
  return static_cast<short>(background * t.colors + foreground);
}

short terminal_color(int color) {
  return static_cast<short>(terminal_color_of[color % dark_color_count] +
                            ((color & bright_bit) != 0 ? bright_bit : 0));
}

void set_up_colors() {
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int background = 0; background < t.colors; ++background) {
    for (int foreground = 0; foreground < t.colors; ++foreground) {
      if (foreground == 0 && background == 0) continue;
      init_pair(pair_number(foreground, background), terminal_color(foreground),
                terminal_color(background));
    }
  }
}

// A character in PC colours. Without the bright eight, a bright foreground is the terminal's bold
// and a bright background falls to its dark half.
cell_look look_of(wchar_t character, int foreground, int background, bool blink) {
  attr_t attributes = blink ? A_BLINK : A_NORMAL;
  if (t.colors == dark_color_count) {
    if (foreground & bright_bit) attributes |= A_BOLD;
    foreground %= dark_color_count;
    background %= dark_color_count;
  }
  return {character, pair_number(foreground, background), attributes};
}

void put_cell(int y, int x, const cell_look& look) {
  if (y < 0 || x < 0 || y >= t.lines || x >= t.columns) return;
  cell_look& shown = t.shown[static_cast<size_t>(y) * t.columns + x];
  if (shown == look) return;
  shown = look;
  const wchar_t text[2] = {look.character, L'\0'};
  cchar_t c{};
  setcchar(&c, text, look.attributes, look.pair, nullptr);
  mvadd_wch(y, x, &c);
}

void show_cursor(bool visible) {
  const int state = visible ? 1 : 0;
  if (state == t.cursor_state) return;
  t.cursor_state = state;
  curs_set(state);
}

void draw_message() {
  const std::string needed = std::to_string(least_columns) + " x " + std::to_string(least_lines);
  const std::string now = std::to_string(t.columns) + " x " + std::to_string(t.lines);
  const std::string message[] = {"The terminal is too small.", "Needed: " + needed, "Now: " + now,
                                 "Enlarge it to go on,", "or press Ctrl-C to quit."};
  const int count = static_cast<int>(std::size(message));
  const int top = std::max(0, (t.lines - count) / 2);
  for (int i = 0; i < count && top + i < t.lines; ++i) {
    const std::string& line = message[i];
    const int length = std::min(static_cast<int>(line.size()), t.columns);
    const int left = (t.columns - length) / 2;
    for (int j = 0; j < length; ++j) {
      put_cell(top + i, left + j, look_of(static_cast<wchar_t>(line[j]), message_color, 0, false));
    }
  }
  show_cursor(false);
}

int cursor_row_of(const machine& m) {
  return std::clamp(m.cursor_row, 0, text_rows - 1);
}

void draw_text(const machine& m) {
  const int cursor_row = cursor_row_of(m);
  const text_view view = text_view_of(t.columns, t.lines, cursor_row);
  constexpr int background_shift = 4;
  constexpr int background_mask = 7;
  constexpr int foreground_mask = 15;
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const text_cell& cell = m.cells[view.first_row + row][column];
      const char32_t shape = cp437_to_unicode(cell.character);
      const wchar_t character =
          t.unicode || shape < 0x80 ? static_cast<wchar_t>(shape) : no_such_character;
      put_cell(view.top + row, view.left + column,
               look_of(character, cell.attribute & foreground_mask,
                       (cell.attribute >> background_shift) & background_mask,
                       (cell.attribute & blink_bit) != 0));
    }
  }
  const int column = std::clamp(m.cursor_column, 0, text_columns - 1);
  show_cursor(m.cursor_visible);
  move(view.top + cursor_row - view.first_row, view.left + column);
}

void draw_graphics(const machine& m, bool whole) {
  const dots_per_cell dots = dots_of(t.style);
  const cell_area area = picture_area(t.columns, t.lines, dots.across, dots.down);
  const int dots_across = area.columns * dots.across, dots_down = area.rows * dots.down;
  const source_picture source{&m.framebuffer[0][0], screen_width, screen_height,
                              m.background_color};
  const dirty_box changed = take_dirty_box();
  if (whole || t.scaled.width != dots_across || t.scaled.height != dots_down) {
    downscale(source, t.scaled, dots_across, dots_down);
  } else if (!changed.empty()) {
    downscale_changed(source, t.scaled, changed.x0, changed.y0, changed.x1, changed.y1);
  }
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      const picture_cell cell =
          cell_of(t.style, t.scaled, column, row, m.background_color, t.colors != dark_color_count);
      put_cell(
          area.top + row, area.left + column,
          look_of(static_cast<wchar_t>(cell.character), cell.foreground, cell.background, false));
    }
  }
  show_cursor(false);
}

void update_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  if (t.columns != COLS || t.lines != LINES) {
    t.columns = COLS;
    t.lines = LINES;
    t.repaint_all = true;
  }
}

bool too_small() {
  return t.columns < least_columns || t.lines < least_lines;
}

void present() {
  if (!t.open) return;
  const machine& m = the_machine();
  const bool held = too_small();
  // A view that moved shows every row in a new place.
  const int first_row = text_view_of(t.columns, t.lines, cursor_row_of(m)).first_row;
  const bool whole = t.repaint_all || m.mode != t.shown_mode ||
                     m.background_color != t.shown_background || t.showed_message ||
                     (m.mode == display_mode::text && first_row != t.shown_first_row);
  if (!whole && m.picture_version == t.shown_version) return;
  if (whole) {
    erase();
    if (t.screen_unknown) clearok(curscr, TRUE);
    t.shown.assign(static_cast<size_t>(t.columns) * t.lines, blank_look);
  }
  if (held) {
    if (whole || !t.showed_message) draw_message();
  } else if (m.mode == display_mode::text) {
    draw_text(m);
  } else {
    draw_graphics(m, whole);
  }
  refresh();
  t.repaint_all = false;
  t.screen_unknown = false;
  t.showed_message = held;
  t.shown_mode = m.mode;
  t.shown_version = m.picture_version;
  t.shown_background = m.background_color;
  t.shown_first_row = first_row;
}

void on_own_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t ignored = write(t.signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

void on_fatal_signal(int signal_number) {
  if (emergency_armed) {
    [[maybe_unused]] const ssize_t ignored =
        write(STDOUT_FILENO, emergency_bytes, emergency_length);
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency_modes);
    emergency_armed = 0;
  }
  sigaction(signal_number, &t.previous_actions[signal_number], nullptr);
  // A fault comes back by itself when the handler returns; the others must be raised again.
  if (signal_number == SIGQUIT || signal_number == SIGABRT) raise(signal_number);
}

void install_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &t.previous_actions[signal_number]);
}

void restore_handler(int signal_number) {
  sigaction(signal_number, &t.previous_actions[signal_number], nullptr);
}

// Stops the process the way a terminal's suspend key means, with the terminal as it was found
// while stopped.
void suspend() {
  sdl_speaker_set(0);
  endwin();
  struct sigaction stop = {}, own = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &own);
  raise(SIGTSTP);
  // raise returns once the shell continues the program.
  // cppcheck-suppress unreachableCode
  sigaction(SIGTSTP, &own, nullptr);
  sdl_speaker_set(t.speaker_hz);
}

void handle_own_signals() {
  bool suspend_asked = false, continued = false, repaint = false;
  char bytes[read_chunk];
  ssize_t n;
  while ((n = read(t.signal_pipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == SIGTSTP) suspend_asked = true;
      if (bytes[i] == SIGCONT) continued = true;
      repaint = true;
    }
  }
  if (suspend_asked) {
    suspend();
    while (read(t.signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
  }
  if (!repaint) return;
  // After a stop the terminal may have been reset and written over by others, even sent back to
  // its main screen when the stop was not ours.
  reset_prog_mode();
  std::string alternate_screen;
  if (continued && !suspend_asked && capability("smcup", alternate_screen)) {
    [[maybe_unused]] const ssize_t ignored =
        write(STDOUT_FILENO, alternate_screen.data(), alternate_screen.size());
  }
  t.screen_unknown = true;
  t.repaint_all = true;
  update_size();
  present();
}

// While the program is held for a larger terminal, keys wait for it, except Ctrl-C, which ends
// it as the message says. A terminal that is gone ends the program as a hang-up would.
void read_keys(bool held, wait_report& report) {
  char bytes[read_chunk];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    report.end = end_request::terminal_lost;
    return;
  }
  if (n < 0) return;
  std::vector<uint8_t> codes;
  decode_key_bytes(t.keys, std::string_view(bytes, static_cast<size_t>(n)), monotonic_ms(), codes);
  bool second_code = false;
  for (uint8_t code : codes) {
    if (held && code == key_ctrl_c && !second_code) {
      report.end = end_request::interrupted;
    } else {
      push_key(code);
      report.keys = true;
    }
    second_code = code == 0 && !second_code;
  }
}

bool settle_escape() {
  std::vector<uint8_t> codes;
  decode_key_timeout(t.keys, monotonic_ms(), codes);
  for (uint8_t code : codes) push_key(code);
  return !codes.empty();
}

// How long poll may sleep: to the steady deadline, to the end of the given calendar second, to
// the end of a lone ESC's wait; nullptr for no limit.
const timespec* sleep_limit(int64_t steady_deadline_ms, int64_t calendar_second, timespec& limit) {
  int64_t ns = INT64_MAX;
  if (steady_deadline_ms == no_wait) {
    ns = 0;
  } else if (steady_deadline_ms != no_deadline) {
    ns = steady_deadline_ms * ns_per_ms - clock_ns(CLOCK_MONOTONIC);
  }
  if (calendar_second != no_second) {
    ns = std::min(ns, (calendar_second + 1) * ns_per_second - clock_ns(CLOCK_REALTIME));
  }
  const int64_t escape_ms = key_decoder_deadline(t.keys);
  if (escape_ms != INT64_MAX) ns = std::min(ns, escape_ms * ns_per_ms - clock_ns(CLOCK_MONOTONIC));
  if (ns == INT64_MAX) return nullptr;
  ns = std::max<int64_t>(ns, 0);
  limit.tv_sec = static_cast<time_t>(ns / ns_per_second);
  limit.tv_nsec = static_cast<long>(ns % ns_per_second);
  return &limit;
}

// A terminal too small for the screen holds the program here, whatever its deadline, until the
// terminal grows: it then finds its picture and its keys as they were.
wait_report wait_events(int64_t steady_deadline_ms, int64_t calendar_second) {
  wait_report report;
  if (!t.open) return report;
  bool silenced = false;
  for (;;) {
    const bool held = too_small();
    if (held != silenced) {
      sdl_speaker_set(held ? 0 : t.speaker_hz);
      silenced = held;
    }
    enum { keys_fd, own_signals_fd, termination_fd, clock_fd, watched_count };
    pollfd fds[watched_count] = {{STDIN_FILENO, POLLIN, 0},
                                 {t.signal_pipe[0], POLLIN, 0},
                                 {termination_wake_fd(), POLLIN, 0},
                                 {t.clock_watch_fd, POLLIN, 0}};
    timespec limit{};
    const timespec* sleep = held ? sleep_limit(no_deadline, no_second, limit)
                                 : sleep_limit(steady_deadline_ms, calendar_second, limit);
    if (termination_signal() == 0 && ppoll(fds, watched_count, sleep, nullptr) > 0) {
      if (fds[own_signals_fd].revents & POLLIN) handle_own_signals();
      if ((fds[clock_fd].revents & POLLIN) && clock_was_set(t.clock_watch_fd)) {
        report.clock_set = true;
      }
      if (fds[keys_fd].revents & POLLIN) {
        read_keys(held, report);
      } else if (fds[keys_fd].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        report.end = end_request::terminal_lost;
      }
    }
    report.keys = settle_escape() || report.keys;
    if (termination_signal() != 0) report.end = end_request::terminated;
    if (report.end != end_request::none) return report;
    if (too_small()) continue;
    const bool new_second = calendar_second != no_second &&
                            floor_div(clock_ns(CLOCK_REALTIME), ns_per_second) != calendar_second;
    if (report.keys || report.clock_set || new_second || monotonic_ms() >= steady_deadline_ms) {
      return report;
    }
  }
}

void speaker(uint16_t hz) {
  if (!t.open) return;
  const int64_t now = monotonic_ms();
  if (t.audio) {
    sdl_speaker_set(hz);
  } else if (hz != 0 && t.speaker_hz == 0 && now - t.silent_since_ms >= cue_gap_ms) {
    beep();
  }
  if (hz == 0 && t.speaker_hz != 0) t.silent_since_ms = now;
  t.speaker_hz = hz;
}

void bell() {
  if (t.open) beep();
}

void give_back_terminal() {
  if (!t.open) return;
  t.open = false;
  emergency_armed = 0;
  sdl_speaker_set(0);
  sdl_speaker_close();
  endwin();
  for (int s : own_signals) restore_handler(s);
  for (int s : fatal_signals) restore_handler(s);
}

[[noreturn]] void finish(int code) {
  give_back_terminal();
  std::exit(code);
}

const presenter terminal_presenter = {
    [] { return true; }, present, wait_events, system_now_ms,
    system_steady_ms,    speaker, bell,        finish,
};

// Raw keys, except that the suspend key still suspends; Ctrl-C and the rest come as keys.
void set_key_modes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VINTR] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();
}

void arm_emergency_restore() {
  std::string bytes, part;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    if (capability(name, part)) bytes += part;
  }
  emergency_length = std::min(bytes.size(), emergency_capacity);
  std::memcpy(emergency_bytes, bytes.data(), emergency_length);
  emergency_modes = t.found_modes;
  emergency_armed = 1;
}

}  // namespace

const presenter* open_terminal_presenter() {
  if (t.open) return &terminal_presenter;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0) return nullptr;
  if (tcgetattr(STDIN_FILENO, &t.found_modes) != 0) return nullptr;
  std::setlocale(LC_CTYPE, "");
  t.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* asked = std::getenv(cells_variable);
  t.style = choose_cell_style(t.unicode, name, cell_style_named(asked != nullptr ? asked : ""));

  t.screen = newterm(nullptr, stdout, stdin);
  if (t.screen == nullptr) return nullptr;
  std::string ignored;
  constexpr int bright_color_count = 16;
  if (!capability("cup", ignored) || !has_colors()) {
    endwin();
    delscreen(t.screen);
    return nullptr;
  }
  start_color();
  t.colors = COLORS >= bright_color_count && COLOR_PAIRS >= bright_color_count * bright_color_count
                 ? bright_color_count
                 : dark_color_count;
  set_up_colors();
  noecho();
  nonl();
  cbreak();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  set_key_modes();

  if (t.signal_pipe[0] < 0 && pipe2(t.signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    t.signal_pipe[0] = t.signal_pipe[1] = -1;
  }
  if (t.signal_pipe[0] >= 0) {
    for (int s : own_signals) install_handler(s, on_own_signal);
  }
  arm_emergency_restore();
  for (int s : fatal_signals) install_handler(s, on_fatal_signal);
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(give_back_terminal) == 0;

  if (t.clock_watch_fd < 0) t.clock_watch_fd = open_clock_watch();
  t.audio = sdl_speaker_open();
  t.open = true;
  t.repaint_all = true;
  t.screen_unknown = true;
  t.cursor_state = -1;
  update_size();
  present();
  return &terminal_presenter;
}

}  // namespace pc
