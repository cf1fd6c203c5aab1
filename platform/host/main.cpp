// The executable: the command line a Linux program is expected to take, the choice of presenter
// (a window where there is a display, else the terminal, else the headless one, with which the
// graphics cannot open), then the program itself.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "headless_presenter.h"
#include "presenter.h"
#include "program.h"
#include "sdl_presenter.h"
#include "start_up.h"
#include "terminal_presenter.h"
#include "termination.h"

namespace {

constexpr char program_name[] = "vestrel-quadrin";
constexpr int usage_exit_code = 64;  // EX_USAGE

constexpr char help_text[] = R"(Usage: vestrel-quadrin [--window] [--terminal-graphics=MODE]
       vestrel-quadrin --help | --version
A full-screen countdown clock. A title screen, a short prompt for the run
length and the cues, then a large HH:MM:SS readout that counts each run down.

Options:
      --window     start in a window instead of full-screen
      --terminal-graphics=MODE
                   how a terminal draws the graphics screens: auto (as the
                   terminal says it can), sixel, kitty (images) or cells;
                   VQ_TERMINAL_GRAPHICS sets the same, the option wins
  -h, --help       show this help and exit
  -V, --version    show the version and licence and exit

Keys:
  title screen      any key goes on to the prompt
  prompt            the run length in minutes: digits, then Enter;
                    flashing ticks, time warning: y for yes, any other key no;
                    the warning's mark in minutes left: digits, then Enter;
                    any key under PRESS A KEY TO BEGIN starts the countdown
  countdown screen  any key stops a run, the next resets it and starts the
                    next run; at 00:00:00 a key resets; ESC ends the program
  Ctrl-C            ends the program during a run or while typing a number
  Ctrl-Z            in a terminal: suspends the program (fg brings it back)
  Alt+Enter         in a window: switches between full-screen and a window
An entry that is empty or not a number gives 0 minutes. The warning sounds only
for a mark under 60 and under the run length.

Where it shows: on an X11 or Wayland desktop (DISPLAY or WAYLAND_DISPLAY) in
its window; otherwise in the terminal, when standard input and output are one
(at least 80 x 20; with 16 colours and a UTF-8 locale it looks best).

Exit status:
  0    --help or --version
  1    the display was lost (its server went away), the help or version
       text could not be written, or the stack limit is too small to run in
  2    ESC on the countdown screen, or the window was closed or destroyed
  64   the command line was not understood
  130  Ctrl-C; 128+N after signal N (143 SIGTERM, 129 a lost terminal)
  255  neither a display nor a terminal to show the program in

)";
constexpr char manual_line[] = "Full documentation: man %s\n";

constexpr char licence_text[] =
    "Copyright 2026 The Vestrel Quadrin developers; free software under the MIT licence.\n"
    "The Hershey, Spleen and Terminus fonts built into it keep their own terms;\n"
    "all the licences are in %s.\n";

// Where the manual and the licences are: installed, the manual by its name and the licences in
// the documentation folder; in a build not yet installed (a clone's), nothing is there yet, so a
// program run from its build folder names the build's own copies, which the build leaves at
// VQ_BUILD_DOCUMENTS from the program.
struct documents {
  std::string manual = program_name;
  std::string licences = VQ_DOC_DIR "/copyright";
};

documents documents_of_this_program() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path built = self.parent_path() / VQ_BUILD_DOCUMENTS;
  documents in_build = {built / (std::string(program_name) + ".1"), built / "copyright"};
  if (access(in_build.manual.c_str(), R_OK) != 0 || access(in_build.licences.c_str(), R_OK) != 0) {
    return {};
  }
  return in_build;
}

// A standard descriptor closed at start would be the next file opened: the display's socket
// taking a sound library's warnings, or the termination pipe. They are kept on /dev/null.
void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// The stack that the program and its libraries (ncurses, SDL, a sound server's client) take at
// the most, under the test build's sanitizers too, with room to spare.
constexpr rlim_t least_stack_bytes = rlim_t{1024} * 1024;
constexpr rlim_t bytes_per_kb = 1024;
constexpr int small_stack_exit_code = 1;

// A stack limit below what the program needs would end it with a fault deep in a library and no
// word. Where the hard limit allows, the program starts again under a limit that is enough (the
// stack of a running process was laid out under the old one); where it does not, or the start
// fails, it says so plainly and ends.
void ensure_enough_stack(char** argv) {
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur >= least_stack_bytes) return;
  if (stack.rlim_max >= least_stack_bytes) {
    stack.rlim_cur = least_stack_bytes;
    if (setrlimit(RLIMIT_STACK, &stack) == 0) execv("/proc/self/exe", argv);
  }
  std::fprintf(stderr,
               "%s: the stack limit is %llu KB, and the program needs %llu KB (ulimit -s)\n",
               program_name, static_cast<unsigned long long>(stack.rlim_cur / bytes_per_kb),
               static_cast<unsigned long long>(least_stack_bytes / bytes_per_kb));
  std::exit(small_stack_exit_code);
}

// Help and version text that could not be written is an error, as for any other output.
int answered(const char* what) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: cannot write the %s: %s\n", program_name, what, std::strerror(errno));
  return 1;
}

pc::screen_facts screen_facts_now() {
  return {std::getenv("DISPLAY"),    std::getenv("WAYLAND_DISPLAY"),
          isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1,
          std::getenv("TERM"),       pc::last_terminal_refusal()};
}

// The command line's choice, else the environment's; a value there that means nothing is
// ignored.
pc::graphics_request terminal_graphics(const pc::command_line& line) {
  if (line.terminal_graphics) return *line.terminal_graphics;
  const char* asked = std::getenv("VQ_TERMINAL_GRAPHICS");
  return pc::parse_graphics_request(asked != nullptr ? asked : "")
      .value_or(pc::graphics_request::automatic);
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  const pc::command_line line = pc::read_command_line(argc, argv);
  switch (line.request) {
    case pc::start_request::help:
      std::fputs(help_text, stdout);
      std::printf(manual_line, documents_of_this_program().manual.c_str());
      return answered("help");
    case pc::start_request::version:
      std::printf("%s %s\n", program_name, VQ_VERSION);
      std::printf(licence_text, documents_of_this_program().licences.c_str());
      return answered("version");
    case pc::start_request::refused:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program_name,
                   line.complaint.c_str(), program_name);
      return usage_exit_code;
    case pc::start_request::run:
      break;
  }

  ensure_enough_stack(argv);
  pc::install_termination_handlers();
  const pc::presenter* chosen = pc::open_sdl_presenter(line.windowed);
  if (chosen == nullptr) chosen = pc::open_terminal_presenter(terminal_graphics(line));
  if (chosen == nullptr) {
    // The graphics library's own message follows at once; this line says why.
    std::fprintf(stderr, "%s: %s\n", program_name,
                 pc::no_screen_reason(screen_facts_now()).c_str());
  }
  pc::use_presenter(chosen != nullptr ? *chosen : pc::headless_presenter());
  run_program();
}
