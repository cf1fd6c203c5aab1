/*
 * Turns the command line into one command_line value and words the reason when no screen can be
 * opened. Arguments are matched against a table of options, and the option's effect then sets a
 * field or ends the reading. Values for the graphics mode go through parse_graphics_request, which
 * the environment variable's reader shares, so both accept the same words. The reason is put
 * together from a display half and a terminal half, drawn only from the facts passed in; nothing
 * here reads the environment or keeps state between calls.
 */
#include "start_up.h"

#include <cstdint>
#include <string_view>

namespace pc {

namespace {

// An empty variable counts as unset, so DISPLAY="" is reported the same way as no DISPLAY.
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

// The order of the tests matters: f.term is joined into text only after is_set has ruled out a
// null pointer, and the refusal is consulted only once both descriptors are terminals. The last
// return takes whatever no earlier test explained.
std::string terminal_reason(const screen_facts& f) {
  if (!f.input_is_terminal && !f.output_is_terminal) {
    return "neither standard input nor standard output is a terminal";
  }
  if (!f.output_is_terminal) return "standard output is not a terminal";
  if (!f.input_is_terminal) return "standard input is not a terminal";
  if (!is_set(f.term)) return "TERM is unset";
  if (f.refusal == terminal_refusal::no_descriptors) {
    return "no file descriptor was left to open the terminal's description";
  }
  if (f.refusal == terminal_refusal::unknown_type) {
    return std::string("the terminal type TERM=") + f.term + " is unknown to terminfo";
  }
  return std::string("the terminal (TERM=") + f.term + ") cannot move its cursor or show colours";
}

enum class option_effect : uint8_t { windowed, terminal_graphics, help, version };

struct option {
  std::string_view long_name;
  char short_name;  // 0 for none
  option_effect effect;
  bool takes_value;
};

constexpr option options[] = {
    {"--window", 0, option_effect::windowed, false},
    {"--terminal-graphics", 0, option_effect::terminal_graphics, true},
    {"--help", 'h', option_effect::help, false},
    {"--version", 'V', option_effect::version, false},
};

struct request_name {
  std::string_view name;
  graphics_request request;
};
constexpr request_name request_names[] = {{"auto", graphics_request::automatic},
                                          {"cells", graphics_request::cells},
                                          {"sixel", graphics_request::sixel},
                                          {"kitty", graphics_request::kitty}};

// Only the full name matches, dashes included: "--win" is not taken for "--window".
const option* long_option(std::string_view name) {
  for (const option& o : options) {
    if (o.long_name == name) return &o;
  }
  return nullptr;
}

const option* short_option(char name) {
  for (const option& o : options) {
    if (o.short_name != 0 && o.short_name == name) return &o;
  }
  return nullptr;
}

}  // namespace

std::optional<graphics_request> parse_graphics_request(std::string_view text) {
  for (const request_name& r : request_names) {
    if (r.name == text) return r.request;
  }
  return std::nullopt;
}

command_line read_command_line(int argc, const char* const* argv) {
  command_line line;
  // Returns a copy of line, so options read before the bad argument stay set in the refused
  // result.
  const auto refuse = [&line](const std::string& complaint) {
    line.request = start_request::refused;
    line.complaint = complaint;
    return line;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is refused here too, and after "--" so is everything, since the program takes no
    // operands.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      return refuse("unexpected argument '" + std::string(argument) + "'");
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const option* found = nullptr;
    std::string_view value;
    if (argument.starts_with("--")) {
      found = long_option(argument);
      // Without '=' find gives npos, so name is the whole argument and the branch for an attached
      // value is skipped.
      const std::string_view name = argument.substr(0, argument.find('='));
      if (found == nullptr && name != argument && long_option(name) != nullptr) {
        found = long_option(name);
        if (!found->takes_value) {
          return refuse("option '" + std::string(name) + "' doesn't allow an argument");
        }
        // For "--terminal-graphics=sixel" the name is 19 characters long, so the value starts at
        // 20, past the '='. Nothing after the '=' gives an empty value, which is refused below.
        value = argument.substr(name.size() + 1);
      } else if (found != nullptr && found->takes_value) {
        if (i + 1 == argc) return refuse("option '" + std::string(name) + "' requires an argument");
        // The next argument is consumed whatever it looks like: "--terminal-graphics --help" is
        // refused for the value "--help" and shows no help.
        value = argv[++i];
      }
      if (found == nullptr) return refuse("unrecognized option '" + std::string(argument) + "'");
    } else {
      // Only the first letter of a short option is read: both short options answer at once.
      found = short_option(argument[1]);
      if (found == nullptr) return refuse(std::string("invalid option -- '") + argument[1] + "'");
    }
    switch (found->effect) {
      case option_effect::windowed:
        line.windowed = true;
        break;
      case option_effect::terminal_graphics:
        // When the option is repeated the last value wins, but an invalid one refuses the line at
        // once.
        line.terminal_graphics = parse_graphics_request(value);
        if (!line.terminal_graphics) {
          return refuse("invalid argument '" + std::string(value) + "' for '" +
                        std::string(found->long_name) + "' (auto, sixel, kitty or cells)");
        }
        break;
      case option_effect::help:
        line.request = start_request::help;
        return line;
      case option_effect::version:
        line.request = start_request::version;
        return line;
    }
  }
  return line;
}

std::string no_screen_reason(const screen_facts& facts) {
  return display_reason(facts) + " and " + terminal_reason(facts);
}

}  // namespace pc
