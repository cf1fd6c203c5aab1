// What the executable settles before any screen opens: what its command line asks for, read as
// Linux programs read theirs, and the plain reason to give when there is neither a display nor a
// terminal to show the program in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal_presenter.h"

namespace pc {

enum class start_request { run, help, version, refused };

// "auto", "cells", "sixel" or "kitty", the values of --terminal-graphics and of
// VQ_TERMINAL_GRAPHICS; nothing for any other text.
std::optional<graphics_request> parse_graphics_request(std::string_view text);

struct command_line {
  start_request request = start_request::run;
  bool windowed = false;
  std::optional<graphics_request> terminal_graphics;  // when --terminal-graphics was given
  std::string complaint;  // why the command line was refused, without the program's name
};

// Reads the arguments after the program's name in order; --help or --version answers at once,
// whatever follows, and the first argument not understood refuses the whole line. An option's
// value follows it after "=" or as the next argument.
command_line read_command_line(int argc, const char* const* argv);

// What the presenters need and did not find. A variable that is unset is nullptr.
struct screen_facts {
  const char* display;          // DISPLAY
  const char* wayland_display;  // WAYLAND_DISPLAY
  bool input_is_terminal;
  bool output_is_terminal;
  const char* term;  // TERM
  terminal_refusal refusal = terminal_refusal::none;
};

// One line, such as "no display (DISPLAY and WAYLAND_DISPLAY are unset) and standard output is
// not a terminal".
std::string no_screen_reason(const screen_facts& facts);

}  // namespace pc
