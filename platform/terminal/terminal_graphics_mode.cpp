/*
 * Asks a terminal what it can draw and picks a graphics mode from the replies. ask_terminal writes
 * the query, collects input until the device attributes arrive or the wait ends, and after each
 * read parses the whole collection again from its start. parse_terminal_answers walks from one ESC
 * to the next, lets read_answer recognise replies and passes the other bytes on as typed.
 * choose_graphics_mode works on the resulting answers alone. The attributes have to be asked for
 * last, because their reply ends the parsing.
 */
#include "terminal_graphics_mode.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "terminal_output.h"
#include "termination.h"

namespace pc {

namespace {

constexpr char escape = '\x1b';
constexpr int sixel_attribute = 4;
constexpr int pixel_size_report = 4;  // the first number of the answer to CSI 14 t
constexpr size_t read_chunk = 256;

// An empty field counts as 0, and the result holds at least one number, which read_answer relies
// on when it skips the first. "4;;7" gives 4, 0, 7; an empty string gives a single 0.
std::vector<int> numbers_of(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      // The cap keeps the next step within an int however many digits arrive: 1,000,000 * 10 + 9
      // is the largest value reached before it is cut back.
      value = std::min(value * 10 + (c - '0'), 1'000'000);
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : 0);
  return numbers;
}

// Reads one answer starting at bytes[at] (an ESC). Returns its length, 0 when it is no answer
// this query asks for, or npos when it is cut short.
size_t read_answer(std::string_view bytes, size_t at, terminal_answers& answers) {
  constexpr auto cut_short = std::string_view::npos;
  // An ESC at the very end may be a typed key or the start of a reply; only more input can tell.
  if (at + 1 >= bytes.size()) return cut_short;
  if (bytes[at + 1] == '_') {
    const size_t end = bytes.find("\x1b\\", at + 2);
    if (end == std::string_view::npos) return cut_short;
    const std::string_view body = bytes.substr(at + 2, end - at - 2);
    const size_t semicolon = body.find(';');
    if (!body.starts_with('G') || semicolon == std::string_view::npos) return 0;
    // "Gi=31;OK" sets the flag. A kitty error reply is consumed just the same, so that its text
    // does not turn up among the typed keys.
    if (!answers.attributes_seen && body.substr(semicolon + 1).starts_with("OK")) {
      answers.kitty_images = true;
    }
    return end + 2 - at;
  }
  if (bytes[at + 1] != '[') return 0;
  // The first byte from '@' to '~' ends the sequence. The arrow key ESC [ A ends at 'A', matches
  // no case below and so returns 0.
  size_t end = at + 2;
  while (end < bytes.size() && (bytes[end] < '@' || bytes[end] > '~')) ++end;
  if (end >= bytes.size()) return cut_short;
  const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
  const char final_byte = bytes[end];
  if (final_byte == 'u' && parameters.starts_with('?')) {
    if (!answers.attributes_seen) answers.kitty_keyboard = true;
    return end + 1 - at;
  }
  if (final_byte == 'c' && parameters.starts_with('?')) {
    // "?62;4;22c" parses to 62, 4, 22 and leaves 4, 22 as attributes: the first number is the
    // terminal's class, where a 4 would not mean sixel.
    std::vector<int> numbers = numbers_of(parameters.substr(1));
    answers.attributes.assign(numbers.begin() + 1, numbers.end());
    answers.attributes_seen = true;
    return end + 1 - at;
  }
  if (final_byte == 't') {
    const std::vector<int> numbers = numbers_of(parameters);
    // Height comes before width: "4;600;800t" is an area 800 wide and 600 high. Other reports
    // ending in 't' are left to the caller as typed.
    if (numbers.size() == 3 && numbers[0] == pixel_size_report) {
      answers.pixel_height = numbers[1];
      answers.pixel_width = numbers[2];
      return end + 1 - at;
    }
  }
  return 0;
}

}  // namespace

bool inside_multiplexer(const char* tmux, const char* sty, const char* term) {
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  const std::string_view type = term != nullptr ? term : "";
  return set(tmux) || set(sty) || type.starts_with("tmux") || type.starts_with("screen");
}

std::string_view terminal_query(bool multiplexed) {
  constexpr std::string_view query =
      "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?u\x1b[14t\x1b[c";
  // The kitty queries stand first in the string, so that dropping them for a multiplexer is a
  // plain cut at CSI 14 t.
  constexpr size_t multiplexer_part = query.find("\x1b[14t");
  return multiplexed ? query.substr(multiplexer_part) : query;
}

bool parse_terminal_answers(std::string_view bytes, terminal_answers& answers,
                            std::string& other_bytes) {
  size_t at = 0;
  while (at < bytes.size() && !answers.attributes_seen) {
    const size_t next = bytes.find(escape, at);
    if (next == std::string_view::npos) {
      other_bytes.append(bytes.substr(at));
      return false;
    }
    other_bytes.append(bytes.substr(at, next - at));
    const size_t length = read_answer(bytes, next, answers);
    // The unfinished tail is not put in other_bytes. The caller has to keep the bytes and parse
    // them again from the start once more have come.
    if (length == std::string_view::npos) return false;
    if (length == 0) {
      // Only the ESC is passed on here; the bytes after it follow as ordinary ones in the next
      // round, so a typed sequence keeps its order.
      other_bytes += escape;
      at = next + 1;
    } else {
      at = next + length;
    }
  }
  other_bytes.append(bytes.substr(std::min(at, bytes.size())));
  return answers.attributes_seen;
}

graphics_mode choose_graphics_mode(graphics_request request, const terminal_answers& answers,
                                   bool multiplexed) {
  const graphics_mode kitty = multiplexed ? graphics_mode::cells : graphics_mode::kitty;
  switch (request) {
    case graphics_request::cells:
      return graphics_mode::cells;
    case graphics_request::sixel:
      return graphics_mode::sixel;
    case graphics_request::kitty:
      return kitty;
    case graphics_request::automatic:
      break;
  }
  // This test applies to the automatic choice only: a mode asked for by name has already returned
  // above.
  if (answers.pixel_width <= 0 || answers.pixel_height <= 0) return graphics_mode::cells;
  if (answers.kitty_images && !multiplexed) return graphics_mode::kitty;
  if (std::find(answers.attributes.begin(), answers.attributes.end(), sixel_attribute) !=
      answers.attributes.end()) {
    return graphics_mode::sixel;
  }
  return graphics_mode::cells;
}

terminal_answers ask_terminal(int in_fd, int out_fd, int wait_ms, bool multiplexed,
                              std::string& other_bytes) {
  terminal_answers answers;
  std::string received;
  const std::string_view query = terminal_query(multiplexed);
  if (!write_all(out_fd, query)) return answers;
  const int64_t give_up_ns = steady_ns() + wait_ms * ns_per_ms;
  std::string others;
  for (;;) {
    const int64_t left_ms = (give_up_ns - steady_ns()) / ns_per_ms;
    if (left_ms <= 0) break;
    // A termination signal ends the wait: the program ends at its next wait anyway.
    pollfd fds[] = {{in_fd, POLLIN, 0}, {termination_wake_fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left_ms));
    if (termination_signal() != 0) break;
    if (ready < 0 && errno == EINTR) continue;
    // Ends the wait on a timeout, a failed poll, or a descriptor that reports a hang-up or error
    // with nothing to read.
    if (ready <= 0 || (fds[0].revents & POLLIN) == 0) break;
    char bytes[read_chunk];
    const ssize_t n = read(in_fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    received.append(bytes, static_cast<size_t>(n));
    // Both results start afresh because received is parsed from its first byte each time;
    // otherwise typed keys would be added again with every read.
    answers = {};
    others.clear();
    if (parse_terminal_answers(received, answers, others)) break;
  }
  // A kitty OK without the attributes does not count either, and its bytes go on with the rest of
  // received.
  if (!answers.attributes_seen) {
    // No full answer: whatever came is handed on as typed.
    answers = {};
    others = received;
  }
  other_bytes += others;
  winsize size{};
  // Runs after a timeout too, so the size can be known with no reply at all. Some terminals leave
  // these fields 0, and then the answer to CSI 14 t stands.
  if (ioctl(out_fd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
    answers.pixel_width = size.ws_xpixel;
    answers.pixel_height = size.ws_ypixel;
  }
  return answers;
}

}  // namespace pc
