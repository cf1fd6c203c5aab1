/*
 * Turns a browser's key press or typed text into the PC's key bytes. A press is looked up in the
 * key table, which either gives the codes or leaves the character to text_of, the path typed text
 * takes directly.
 */
#include "web_keys.h"

#include "cp437.h"
#include "pc_keys.h"

namespace pc {

namespace {

constexpr char32_t not_one_character = 0;

// The one character a KeyboardEvent.key holds (UTF-8), or not_one_character for a key name
// ("Shift", "Dead") or malformed text.
char32_t only_character(std::string_view key) {
  const char32_t first = next_code_point(key);
  // next_code_point takes the character it reads off the front of key, so anything left over, as
  // "hift" of "Shift", marks a name.
  return first == malformed_utf8 || !key.empty() ? not_one_character : first;
}

std::vector<uint8_t> text_of(char32_t c) {
  const int byte = c == not_one_character ? -1 : unicode_to_cp437(c);
  if (byte < 0) return {};
  return {static_cast<uint8_t>(byte)};
}

}  // namespace

std::vector<uint8_t> map_web_key(const web_key_press& p) {
  const char32_t character = only_character(p.key);
  if (p.alt_graph && character != not_one_character) return text_of(character);

  key_press press;
  press.place = key_named(p.code);
  press.layout_char = character;
  press.shift = p.shift;
  // Browsers can report AltGr as Ctrl and Alt together, which would make a key without a character
  // look like a shortcut.
  press.ctrl = p.ctrl && !p.alt_graph;
  press.alt = p.alt && !p.alt_graph;
  press.num_lock = p.num_lock;
  const key_codes mapped = codes_for_key(press);
  if (mapped.types_text) return text_of(character);
  return {mapped.code, mapped.code + mapped.count};
}

std::vector<uint8_t> map_web_text(std::string_view text) {
  std::vector<uint8_t> codes;
  while (!text.empty()) {
    // Shortens text by the character read, which ends the loop.
    const std::vector<uint8_t> one = text_of(next_code_point(text));
    codes.insert(codes.end(), one.begin(), one.end());
  }
  return codes;
}

}  // namespace pc
