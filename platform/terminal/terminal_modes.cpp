#include "terminal_modes.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "held_errors.h"
#include "terminal_output.h"
#include "termination.h"

namespace pc {

namespace {

constexpr int own_signals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr size_t emergency_capacity = 256;
constexpr size_t read_chunk = 256;

constexpr std::string_view report_modified_keys = "\x1b[>4;2m";
constexpr std::string_view default_key_reports = "\x1b[>4m";
// The kitty keyboard protocol's flags pushed (1: keys told apart by reports) and popped.
constexpr std::string_view push_kitty_keys = "\x1b[>1u";
constexpr std::string_view pop_kitty_keys = "\x1b[<u";

bool key_reports_wanted = false;
bool kitty_keys_wanted = false;

int signal_pipe[2] = {-1, -1};
struct sigaction previous_actions[NSIG] = {};

// Written from a signal handler, so kept in plain memory.
char emergency_bytes[emergency_capacity];
size_t emergency_length = 0;
termios emergency_modes{};
volatile std::sig_atomic_t emergency_armed = 0;

void on_own_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t ignored = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

// Run from a signal handler as the process ends. A terminal that no longer reads is not waited
// for: what it does not take at once is thrown away with the picture output still queued, and
// the modes go back whatever was written. Standard error held meanwhile follows, on the
// terminal as it was found.
void restore_terminal_now() {
  if (emergency_armed &&
      !write_without_blocking(STDOUT_FILENO, emergency_bytes, emergency_length, 0)) {
    tcflush(STDOUT_FILENO, TCOFLUSH);
    write_without_blocking(STDOUT_FILENO, emergency_bytes, emergency_length, 0);
  }
  emergency_armed = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency_modes);
  release_standard_error();
}

void install_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &previous_actions[signal_number]);
}

void restore_handler(int signal_number) {
  sigaction(signal_number, &previous_actions[signal_number], nullptr);
}

void write_bytes(std::string_view bytes) {
  write_all(STDOUT_FILENO, bytes);
}

std::string key_reports_request() {
  std::string bytes;
  if (key_reports_wanted) bytes += report_modified_keys;
  if (kitty_keys_wanted) bytes += push_kitty_keys;
  return bytes;
}

std::string key_reports_default() {
  std::string bytes;
  if (kitty_keys_wanted) bytes += pop_kitty_keys;
  if (key_reports_wanted) bytes += default_key_reports;
  return bytes;
}

}  // namespace

bool capability(const char* name, std::string& out) {
  const char* s = tigetstr(name);
  // terminfo's own mark for "not a string capability" is the address -1.
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (s == nullptr || s == not_a_string) return false;
  out = s;
  return true;
}

namespace {

// The bytes a fatal signal writes, made again whenever what they must undo changes; the handler
// is kept from them meanwhile.
void set_emergency_bytes() {
  emergency_armed = 0;
  // The key reports go back before the main screen does: kitty keeps its keyboard settings for
  // each screen, and the pushed flags are the alternate screen's.
  std::string bytes, part;
  for (const char* name : {"sgr0", "cnorm"}) {
    if (capability(name, part)) bytes += part;
  }
  bytes += key_reports_default();
  if (capability("rmcup", part)) bytes += part;
  emergency_length = std::min(bytes.size(), emergency_capacity);
  std::memcpy(emergency_bytes, bytes.data(), emergency_length);
  emergency_armed = 1;
}

}  // namespace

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

void ask_for_key_reports(const char* term) {
  key_reports_wanted = term == nullptr || !std::string_view(term).starts_with("linux");
  kitty_keys_wanted = false;
  write_bytes(key_reports_request());
}

void use_kitty_keyboard() {
  kitty_keys_wanted = true;
  write_bytes(push_kitty_keys);
  set_emergency_bytes();
}

void give_back_key_reports() {
  write_bytes(key_reports_default());
}

int install_own_signal_handlers() {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signal_pipe[0] = signal_pipe[1] = -1;
  }
  if (signal_pipe[0] >= 0) {
    for (int s : own_signals) install_handler(s, on_own_signal);
  }
  return signal_pipe[0];
}

own_signals_seen take_own_signals() {
  own_signals_seen seen = {false, false, false};
  char bytes[read_chunk];
  ssize_t n;
  while ((n = read(signal_pipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == SIGTSTP) seen.suspend = true;
      if (bytes[i] == SIGCONT) seen.continued = true;
      seen.any = true;
    }
  }
  return seen;
}

void drop_own_signals() {
  char bytes[read_chunk];
  while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void arm_emergency_restore(const termios& found_modes) {
  emergency_modes = found_modes;
  set_emergency_bytes();
  set_emergency_restore(restore_terminal_now);
}

void restore_now() {
  restore_terminal_now();
}

void restore_signal_handlers() {
  set_emergency_restore(nullptr);
  for (int s : own_signals) restore_handler(s);
}

void stop_as_suspended() {
  // The suspend key makes the terminal's driver throw away the output the terminal has not read
  // yet, the attributes' reset at the end of a picture perhaps; ncurses, sure that it sent it,
  // would not send it again.
  std::string normal_attributes;
  if (capability("sgr0", normal_attributes)) write_bytes(normal_attributes);
  give_back_key_reports();
  endwin();
  struct sigaction stop = {}, own = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &own);
  raise(SIGTSTP);
  // raise returns once the shell continues the program.
  // cppcheck-suppress unreachableCode
  sigaction(SIGTSTP, &own, nullptr);
  // ncurses goes back to the alternate screen at its next update; the key reports are asked for
  // after it, on the screen they belong to.
  doupdate();
  write_bytes(key_reports_request());
}

// A terminal that was not reset meanwhile still has what was pushed before the stop (the kitty
// flags, and xterm's title, which its smcup pushes): each is given back first, so that it is
// pushed once. A pop with nothing pushed changes nothing.
void return_to_alternate_screen() {
  write_bytes(key_reports_default());
  std::string screen;
  if (capability("rmcup", screen)) write_bytes(screen);
  if (capability("smcup", screen)) write_bytes(screen);
  write_bytes(key_reports_request());
}

}  // namespace pc
