/*
 * Checks how the command line is read and how the lack of a usable screen is put into words. Both
 * parts are tables of cases run through one function, read_command_line or no_screen_reason. A
 * command line yields a request, the window and graphics choices and a complaint. In these tables
 * a complaint is present exactly when the request is refused.
 */
#include "start_up.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using pc::start_request;

// One command line and its expected reading. The complaint is empty unless the line is refused.
struct line_case {
  std::vector<const char*> arguments;  // after the program's name
  start_request request;
  bool windowed;
  std::string complaint;
};

TEST(CommandLine, ReadsOptionsAsLinuxProgramsDo) {
  // Arguments are read from left to right, and the first help, version or refusal settles the
  // request. So "--help" before "--bogus" gives help and keeps the earlier "--window", while
  // "--bogus" first is refused, and "-Vh" asks for the version. Long options must be spelled out
  // in full: "--win" is not recognized. After "--" everything is a plain argument, even "--help",
  // and a lone "-" is one as well.
  const line_case cases[] = {
      {{}, start_request::run, false, ""},
      {{"--window"}, start_request::run, true, ""},
      {{"--window", "--"}, start_request::run, true, ""},
      {{"-h"}, start_request::help, false, ""},
      {{"--window", "--help", "--bogus"}, start_request::help, true, ""},
      {{"-V"}, start_request::version, false, ""},
      {{"-Vh"}, start_request::version, false, ""},
      {{"--version"}, start_request::version, false, ""},
      {{"--bogus"}, start_request::refused, false, "unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, start_request::refused, false, "unrecognized option '--bogus'"},
      {{"--win"}, start_request::refused, false, "unrecognized option '--win'"},
      {{"--window=yes"},
       start_request::refused,
       false,
       "option '--window' doesn't allow an argument"},
      {{"--help=all"}, start_request::refused, false, "option '--help' doesn't allow an argument"},
      {{"-x"}, start_request::refused, false, "invalid option -- 'x'"},
      {{"-w"}, start_request::refused, false, "invalid option -- 'w'"},
      {{"25"}, start_request::refused, false, "unexpected argument '25'"},
      {{"-"}, start_request::refused, false, "unexpected argument '-'"},
      {{"--", "--help"}, start_request::refused, false, "unexpected argument '--help'"},
  };
  for (const line_case& c : cases) {
    // Stands in the place of the program's name, which is not read as an option.
    std::vector<const char*> argv = {"vestrel-quadrin"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // No null pointer follows the last argument here, so the count alone marks the end.
    const pc::command_line line = pc::read_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.windowed, c.windowed) << shown;
    EXPECT_EQ(line.complaint, c.complaint) << shown;
  }
}

TEST(CommandLine, TakesTheTerminalGraphicsByName) {
  using pc::graphics_request;
  struct graphics_case {
    std::vector<const char*> arguments;
    // Empty when the option is absent or its value is refused, which keeps "not given" apart from
    // an explicit auto.
    std::optional<graphics_request> graphics;
    std::string complaint;
  };
  // The value may follow "=" or be the next argument, and the last of several options wins: cells
  // and then auto gives automatic. Names must match in case. An empty value after "=" is a wrong
  // name, whereas nothing at all is a missing argument.
  const graphics_case cases[] = {
      {{}, std::nullopt, ""},
      {{"--terminal-graphics=sixel"}, graphics_request::sixel, ""},
      {{"--terminal-graphics", "kitty"}, graphics_request::kitty, ""},
      {{"--terminal-graphics=cells", "--terminal-graphics=auto"}, graphics_request::automatic, ""},
      {{"--terminal-graphics=Sixel"},
       std::nullopt,
       "invalid argument 'Sixel' for '--terminal-graphics' (auto, sixel, kitty or cells)"},
      {{"--terminal-graphics="},
       std::nullopt,
       "invalid argument '' for '--terminal-graphics' (auto, sixel, kitty or cells)"},
      {{"--terminal-graphics"}, std::nullopt, "option '--terminal-graphics' requires an argument"},
  };
  for (const graphics_case& c : cases) {
    std::vector<const char*> argv = {"vestrel-quadrin"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const pc::command_line line = pc::read_command_line(static_cast<int>(argv.size()), argv.data());
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(line.terminal_graphics, c.graphics) << shown;
    EXPECT_EQ(line.complaint, c.complaint) << shown;
    // The table has no column for the request, since it follows from the complaint.
    EXPECT_EQ(line.request, c.complaint.empty() ? start_request::run : start_request::refused)
        << shown;
  }
}

TEST(NoScreenReason, SaysWhatIsMissing) {
  struct reason_case {
    // Given in the order DISPLAY, WAYLAND_DISPLAY, whether standard input and standard output are
    // terminals, and TERM. Some cases add why the terminal was refused.
    pc::screen_facts facts;
    std::string reason;
  };
  // The reason joins a display part and a terminal part. An empty variable counts as unset, and
  // only those that are set are quoted. A stream that is not a terminal is reported before
  // anything about TERM: the third case has no TERM either, yet names only the streams.
  const reason_case cases[] = {
      {{nullptr, nullptr, true, false, "xterm"},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and standard output is not a terminal"},
      {{"", "", false, true, "xterm"},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and standard input is not a terminal"},
      {{nullptr, nullptr, false, false, nullptr},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and neither standard input nor "
       "standard output is a terminal"},
      {{":7", nullptr, true, false, "xterm"},
       "no display could be opened (DISPLAY=:7) and standard output is not a terminal"},
      {{":7", "wayland-1", false, false, nullptr},
       "no display could be opened (DISPLAY=:7, WAYLAND_DISPLAY=wayland-1) and neither standard "
       "input nor standard output is a terminal"},
      {{nullptr, nullptr, true, true, nullptr},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and TERM is unset"},
      {{nullptr, nullptr, true, true, "dumb"},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and the terminal (TERM=dumb) cannot "
       "move its cursor or show colours"},
      {{nullptr, nullptr, true, true, "vt999", pc::terminal_refusal::unknown_type},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and the terminal type TERM=vt999 is "
       "unknown to terminfo"},
      {{nullptr, nullptr, true, true, "xterm", pc::terminal_refusal::no_descriptors},
       "no display (DISPLAY and WAYLAND_DISPLAY are unset) and no file descriptor was left to "
       "open the terminal's description"},
  };
  for (const reason_case& c : cases) EXPECT_EQ(pc::no_screen_reason(c.facts), c.reason);
}

}  // namespace
