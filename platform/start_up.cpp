/*
 * Turns the command line into a start request and words the message for when neither a display nor
 * a terminal will do. read_command_line takes the arguments from left to right and returns at the
 * first that settles the outcome, so later ones are not looked at. no_screen_reason joins one
 * reason for the display to one for the terminal, and takes the failure of both as given.
 */
#include "start_up.h"

#include <string_view>

namespace pc {

namespace {

bool is_set(const char* value) {
  return value != nullptr && *value != '\0';
}

std::string display_reason(const screen_facts& f) {
  if (!is_set(f.display) && !is_set(f.wayland_display)) {
    return "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
  }
  std::string named;
  if (is_set(f.display)) named = std::string("DISPLAY=") + f.display;
  if (is_set(f.wayland_display)) {
    if (!named.empty()) named += ", ";
    named += std::string("WAYLAND_DISPLAY=") + f.wayland_display;
  }
  return "no display could be opened (" + named + ")";
}

std::string terminal_reason(const screen_facts& f) {
  if (!f.input_is_terminal && !f.output_is_terminal) {
    return "neither standard input nor standard output is a terminal";
  }
  if (!f.output_is_terminal) return "standard output is not a terminal";
  if (!f.input_is_terminal) return "standard input is not a terminal";
  // Tested before the last return, which joins f.term to a string and so needs it non-null.
  if (!is_set(f.term)) return "TERM is unset";
  return std::string("the terminal (TERM=") + f.term + ") cannot move its cursor or show colours";
}

}  // namespace

// The long options by name; -h and -V are the short forms of the two that answer at once.
constexpr std::string_view long_options[] = {"--window", "--help", "--version"};

command_line read_command_line(int argc, const char* const* argv) {
  command_line line;
  const auto refuse = [&line](const std::string& complaint) {
    line.request = start_request::refused;
    line.complaint = complaint;
    return line;
  };
  const auto answer = [&line](start_request request) {
    line.request = request;
    return line;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The size test comes first so that argument[0] here and argument[1] below exist. An empty
    // argument and a lone "-" are refused here, as is anything after "--".
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      return refuse("unexpected argument '" + std::string(argument) + "'");
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--window") {
      line.windowed = true;
    } else if (argument == "--help") {
      return answer(start_request::help);
    } else if (argument == "--version") {
      return answer(start_request::version);
    } else if (argument.starts_with("--")) {
      // Cuts off a value: --window=1 leaves --window, a known name, so the complaint is about the
      // value; --windows=1 matches nothing and is unrecognized.
      const std::string_view name = argument.substr(0, argument.find('='));
      for (std::string_view known : long_options) {
        if (name == known)
          return refuse("option '" + std::string(name) + "' doesn't allow an argument");
      }
      return refuse("unrecognized option '" + std::string(argument) + "'");
    } else {
      // Short options are read letter by letter, and the first already settles the line.
      const char letter = argument[1];
      // -hV gives help: the V is not read.
      if (letter == 'h') return answer(start_request::help);
      if (letter == 'V') return answer(start_request::version);
      return refuse(std::string("invalid option -- '") + letter + "'");
    }
  }
  return line;
}

std::string no_screen_reason(const screen_facts& facts) {
  return display_reason(facts) + " and " + terminal_reason(facts);
}

}  // namespace pc
