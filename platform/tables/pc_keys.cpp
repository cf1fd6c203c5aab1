/*
 * Finds keys in the key table and turns a press into the codes a program receives. codes_for_key
 * settles which key the press counts as, finds its row, picks the entry for the modifiers and
 * unpacks it into bytes. The other lookups search the same rows by USB usage, name or US
 * character, and the first match wins.
 */
#include "pc_keys.h"

namespace pc {

namespace {

// The keys of the main block that type characters: only they follow the layout.
bool is_typing_key(key_place place) {
  // Relies on the enum keeping a to intl_backslash together, with the keypad outside.
  return place >= key_place::a && place <= key_place::intl_backslash;
}

key_place offset(key_place first, char32_t by) {
  return static_cast<key_place>(static_cast<uint8_t>(first) + by);
}

// Letters and digits go by what the layout puts on the key, every other key by its place.
key_place effective_place(const key_press& press) {
  if (!is_typing_key(press.place)) return press.place;
  const char32_t c = press.layout_char;
  if (c >= U'a' && c <= U'z') return offset(key_place::a, c - U'a');
  if (c >= U'A' && c <= U'Z') return offset(key_place::a, c - U'A');
  if (c >= U'1' && c <= U'9') return offset(key_place::digit_1, c - U'1');
  // digit_0 comes after digit_9 in the enum, so the offset above cannot reach it.
  if (c == U'0') return key_place::digit_0;
  return press.place;
}

pc_key_code code_in_state(const pc_key& key, const key_press& press) {
  if (press.alt) return key.alt;
  if (press.ctrl) return key.ctrl;
  // With Num Lock on, numpad_1 types its digit, and with Shift gives 0, 79.
  const bool shifted = key.follows_num_lock && press.num_lock ? !press.shift : press.shift;
  return shifted ? key.shift : key.plain;
}

}  // namespace

const pc_key* find_key(key_place place) {
  for (const pc_key& key : key_table::rows) {
    if (key.place == place) return &key;
  }
  return nullptr;
}

key_place key_at_usb_usage(uint32_t usage) {
  for (const pc_key& key : key_table::rows) {
    if (key.usb_usage == usage) return key.place;
  }
  return key_place::none;
}

key_place key_named(std::string_view code_name) {
  for (const pc_key& key : key_table::rows) {
    // The hash row has no name, and a string_view must not be compared with nullptr.
    if (key.code_name != nullptr && code_name == key.code_name) return key.place;
  }
  return key_place::none;
}

std::optional<us_key> key_typing(char32_t c) {
  // Rows that type nothing hold 0 and would match.
  if (c == 0) return std::nullopt;
  for (const pc_key& key : key_table::rows) {
    if (static_cast<unsigned char>(key.us_plain) == c) return us_key{key.place, false};
    if (static_cast<unsigned char>(key.us_shift) == c) return us_key{key.place, true};
  }
  return std::nullopt;
}

key_codes codes_for_key(const key_press& press) {
  key_codes out;
  const pc_key* key = find_key(effective_place(press));
  if (key == nullptr) {
    out.types_text = !press.ctrl && !press.alt;
    return out;
  }
  const pc_key_code code = code_in_state(*key, press);
  if (code == typed_text) {
    out.types_text = true;
  } else if ((code & two_code_flag) != 0) {
    // s(30) is 0x11E: the cast drops the flag, giving 0, 30.
    out.count = 2;
    out.code[0] = key_two_code_lead;
    out.code[1] = static_cast<uint8_t>(code);
  } else if (code != no_code) {
    out.count = 1;
    out.code[0] = static_cast<uint8_t>(code);
  }
  return out;
}

}  // namespace pc
