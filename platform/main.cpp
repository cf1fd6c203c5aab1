// The executable: the few arguments a desktop program is expected to take, the choice of
// presenter (a window where there is a display, else the terminal), then the program itself.
#include <cstdio>
#include <cstring>

#include "presenter.h"
#include "program.h"
#include "sdl_presenter.h"
#include "terminal_presenter.h"
#include "termination.h"

namespace {

constexpr int usage_exit_code = 64;  // EX_USAGE

void print_help() {
  std::printf(
      "Usage: vestrel-quadrin [--window]\n"
      "A full-screen countdown clock: set the run length, then press a key to begin.\n"
      "Keys on the countdown screen: any key stops or resets the timer, ESC exits.\n\n"
      "  --window    start in a window instead of full-screen (Alt+Enter switches)\n"
      "  --help      show this help and exit\n"
      "  --version   show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool windowed = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      windowed = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      print_help();
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vestrel-quadrin %s\n", VQ_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "usage: vestrel-quadrin [--window] [--help] [--version]\n");
      return usage_exit_code;
    }
  }

  pc::install_termination_handlers();
  const pc::presenter* chosen = pc::open_sdl_presenter(windowed);
  if (chosen == nullptr) chosen = pc::open_terminal_presenter();
  pc::use_presenter(chosen != nullptr ? *chosen : pc::headless_presenter());
  run_program();
}
