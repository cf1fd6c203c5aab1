#include "web_keys.h"

#include "console.h"
#include "cp437.h"

namespace pc {

namespace {

constexpr uint8_t ctrl_enter = 10;
constexpr uint8_t ctrl_backspace = 127;

// The BIOS scan codes of the letter keys, a to z.
constexpr uint8_t letter_scan_codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt+1 to Alt+9, then Alt+0.
constexpr uint8_t alt_digit_first = 120;
constexpr uint8_t alt_minus = 130;
constexpr uint8_t alt_equals = 131;
constexpr uint8_t shift_tab = 15;

struct function_key_codes {
  uint8_t plain, shift, ctrl, alt;
};
constexpr function_key_codes f1_to_f10_first = {59, 84, 94, 104};
constexpr function_key_codes f11 = {133, 135, 137, 139};
constexpr function_key_codes f12 = {134, 136, 138, 140};
constexpr int function_keys_in_first_block = 10;

// By the browser's key name, so the keypad navigates exactly when the browser says it does.
struct navigation_key {
  std::string_view key;
  uint8_t plain, ctrl;
};
constexpr navigation_key navigation_keys[] = {
    {"Home", 71, 119},       {"ArrowUp", 72, 141}, {"PageUp", 73, 132},    {"ArrowLeft", 75, 115},
    {"ArrowRight", 77, 116}, {"End", 79, 117},     {"ArrowDown", 80, 145}, {"PageDown", 81, 118},
    {"Insert", 82, 146},     {"Delete", 83, 147},
};

std::vector<uint8_t> extended(uint8_t scan_code) {
  return {0, scan_code};
}

// "KeyA" to "KeyZ" give 0 to 25, "Digit0" to "Digit9" 0 to 9; else -1.
int index_after(std::string_view code, std::string_view prefix, char first, char last) {
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return -1;
  const char c = code.back();
  return c >= first && c <= last ? c - first : -1;
}

// The letter a key stands for, 0 to 25: the layout's, else the one at its place on a US keyboard.
int letter_of(const web_key_press& p) {
  if (p.key.size() == 1) {
    const char c = p.key[0];
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
  }
  return index_after(p.code, "Key", 'A', 'Z');
}

// 0 to 9 for the digit keys of the main block, by layout or by place.
int digit_of(const web_key_press& p) {
  if (p.key.size() == 1 && p.key[0] >= '0' && p.key[0] <= '9' && p.code.starts_with("Digit")) {
    return p.key[0] - '0';
  }
  return index_after(p.code, "Digit", '0', '9');
}

// 1 to 12 for "F1" to "F12", else 0.
int function_number(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
  int n = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

uint8_t function_code(const function_key_codes& codes, int offset, const web_key_press& p) {
  const auto at = [offset](uint8_t first) { return static_cast<uint8_t>(first + offset); };
  if (p.alt) return at(codes.alt);
  if (p.ctrl) return at(codes.ctrl);
  if (p.shift) return at(codes.shift);
  return at(codes.plain);
}

std::vector<uint8_t> alt_codes(const web_key_press& p) {
  const int letter = letter_of(p);
  if (letter >= 0) return extended(letter_scan_codes[letter]);
  const int digit = digit_of(p);
  if (digit >= 0) {
    return extended(static_cast<uint8_t>(alt_digit_first + (digit == 0 ? 9 : digit - 1)));
  }
  if (p.code == "Minus") return extended(alt_minus);
  if (p.code == "Equal") return extended(alt_equals);
  return {};
}

// The one character a key's text stands for, or -1 for a named key ("Shift", "Dead") or text
// of several characters.
int text_character(std::string_view key) {
  if (key.empty()) return -1;
  const auto lead = static_cast<unsigned char>(key[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || key.size() != length) return -1;
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(key[i]);
    if ((next & 0xC0) != 0x80) return -1;
    value = value << 6 | (next & 0x3Fu);
  }
  return unicode_to_cp437(value);
}

}  // namespace

std::vector<uint8_t> map_web_key(const web_key_press& p) {
  const bool ctrl = p.ctrl && !p.alt_graph;
  const bool alt = p.alt && !p.alt_graph;

  if (p.code == "Enter" || p.code == "NumpadEnter") return {ctrl ? ctrl_enter : key_enter};
  if (p.code == "Escape") return {key_escape};
  if (p.code == "Backspace") return {ctrl ? ctrl_backspace : key_backspace};
  if (p.code == "Tab") return p.shift ? extended(shift_tab) : std::vector<uint8_t>{key_tab};

  const web_key_press modifiers = {p.code, p.key, p.shift, ctrl, alt, false};
  const int f = function_number(p.code);
  if (f >= 1 && f <= function_keys_in_first_block) {
    return extended(function_code(f1_to_f10_first, f - 1, modifiers));
  }
  if (f == 11) return extended(function_code(f11, 0, modifiers));
  if (f == 12) return extended(function_code(f12, 0, modifiers));

  for (const navigation_key& n : navigation_keys) {
    if (p.key == n.key) return extended(ctrl ? n.ctrl : n.plain);
  }

  if (ctrl && !alt) {
    const int letter = letter_of(p);
    return letter >= 0 ? std::vector<uint8_t>{static_cast<uint8_t>(letter + 1)}
                       : std::vector<uint8_t>{};
  }
  if (alt && !ctrl) return alt_codes(p);
  if (ctrl || alt) return {};

  const int character = text_character(p.key);
  if (character < 0 || character < ' ') return {};
  return {static_cast<uint8_t>(character)};
}

}  // namespace pc
