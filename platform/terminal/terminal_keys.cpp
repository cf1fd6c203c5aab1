#include "terminal_keys.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include "cp437.h"
#include "pc_keys.h"

namespace pc {

namespace {

constexpr uint8_t escape = key_escape;
constexpr uint8_t csi_introducer = '[';
constexpr uint8_t ss3_introducer = 'O';
constexpr uint8_t utf8_continuation_mask = 0xC0;
constexpr uint8_t utf8_continuation = 0x80;
constexpr uint8_t first_non_ascii = 0x80;
constexpr uint8_t last_control = 0x1F;
constexpr uint8_t ctrl_letter_base = 0x40;  // Ctrl+A is 'A' - 0x40
// An X10 mouse report: ESC [ M and three values, each a byte or, in the UTF-8 encoding, a
// character of two bytes.
constexpr uint8_t x10_mouse_final = 'M';
constexpr size_t x10_mouse_values = 3;
constexpr size_t x10_mouse_prefix = 3;
// The strings a terminal answers queries with (APC, DCS, OSC, PM, SOS), after ESC; they end at
// the string terminator ESC \ or, for OSC, at BEL.
constexpr std::string_view string_introducers = "_P]^X";
constexpr uint8_t string_terminator_final = '\\';
constexpr uint8_t bell = 7;
constexpr char inside_string = ' ';
// The number in CSI 27 ; modifiers ; character ~, xterm's form for modified keys.
constexpr int modify_other_keys_tag = 27;
// rxvt ends its Shift+Insert and the like with '$', which is no final byte elsewhere.
constexpr uint8_t rxvt_shift_final = '$';

// The modifiers xterm's sequences carry: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
struct modifiers {
  bool shift = false, alt = false, ctrl = false;
};

modifiers from_parameter(int value) {
  const int bits = value - 1;
  if (bits <= 0) return {};
  constexpr int shift_bit = 1, alt_bit = 2, ctrl_bit = 4, meta_bit = 8;
  return {(bits & shift_bit) != 0, (bits & (alt_bit | meta_bit)) != 0, (bits & ctrl_bit) != 0};
}

void emit_codes(const key_codes& mapped, std::vector<uint8_t>& codes) {
  codes.insert(codes.end(), mapped.code, mapped.code + mapped.count);
}

void emit_key(key_place place, const modifiers& held, std::vector<uint8_t>& codes) {
  key_press press;
  press.place = place;
  press.shift = held.shift;
  press.alt = held.alt;
  press.ctrl = held.ctrl;
  emit_codes(codes_for_key(press), codes);
}

void emit_character(char32_t c, std::vector<uint8_t>& codes) {
  const int byte = unicode_to_cp437(c);
  if (byte >= 0) codes.push_back(static_cast<uint8_t>(byte));
}

// A key a terminal names by the character it types (or by its control code), with modifiers:
// as the PC's key at that place on a US keyboard, which types the character when neither Ctrl
// nor Alt is held.
void emit_typed(char32_t c, modifiers held, std::vector<uint8_t>& codes) {
  key_press press;
  switch (c) {
    case key_tab:
      press.place = key_place::tab;
      break;
    case key_enter:
    case key_line_feed:
      press.place = key_place::enter;
      break;
    case key_escape:
      press.place = key_place::escape;
      break;
    case key_backspace:
    case key_ctrl_backspace:
      press.place = key_place::backspace;
      break;
    case 0:
      press.place = key_place::digit_2;  // Ctrl+@, Ctrl+2 and Ctrl+Space all send it
      held.ctrl = true;
      break;
    default:
      if (c <= last_control) {  // Ctrl with a letter or one of @ [ \ ] ^ _
        c += ctrl_letter_base;
        held.ctrl = true;
      }
      if (const std::optional<us_key> key = key_typing(c)) {
        press.place = key->place;
        held.shift = held.shift || key->shift;
      }
      press.layout_char = c;
  }
  press.shift = held.shift;
  press.alt = held.alt;
  press.ctrl = held.ctrl;
  const key_codes mapped = codes_for_key(press);
  if (!mapped.types_text) {
    emit_codes(mapped, codes);
  } else if (held.shift && c >= U'a' && c <= U'z') {
    emit_character(c - U'a' + U'A', codes);
  } else {
    emit_character(c, codes);
  }
}

// A byte on its own: the control codes as the keys that send them, Enter 13 whether it came as
// CR or LF, Backspace 8 whether as BS or DEL; DEL is also what Ctrl+Backspace sends on most
// terminals, and the PC's 127 is given up for the plain key.
void emit_plain(uint8_t byte, std::vector<uint8_t>& codes) {
  if (byte == '\n' || byte == '\r') {
    codes.push_back(key_enter);
  } else if (byte == key_ctrl_backspace || byte == key_backspace) {
    codes.push_back(key_backspace);
  } else if (byte == 0) {
    emit_typed(0, {}, codes);
  } else {
    codes.push_back(byte);
  }
}

size_t utf8_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void emit_utf8(const std::string& bytes, std::vector<uint8_t>& codes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  constexpr uint8_t payload_bits = 6;
  constexpr uint8_t payload_mask = 0x3F;
  const uint8_t lead_mask = bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07;
  char32_t code_point = lead & lead_mask;
  for (size_t i = 1; i < bytes.size(); ++i) {
    code_point = (code_point << payload_bits) | (static_cast<uint8_t>(bytes[i]) & payload_mask);
  }
  emit_character(code_point, codes);
}

// The numbers of a sequence's parameters, split at ';' (a ':' and what follows it in one
// parameter are left out); an empty parameter stands for the terminals' default, 1.
struct parameter_list {
  static constexpr size_t most = 3;
  int value[most] = {1, 1, 1};
  size_t count = 0;
};

parameter_list parameters_of(std::string_view text) {
  constexpr int too_large = 0x110000;
  parameter_list list;
  if (text.empty()) return list;
  list.count = 1;
  bool digits = false, skipping = false;
  for (char c : text) {
    if (c == ';') {
      if (list.count == parameter_list::most) break;
      ++list.count;
      digits = skipping = false;
    } else if (c == ':') {
      skipping = true;
    } else if (c >= '0' && c <= '9' && !skipping) {
      int& v = list.value[list.count - 1];
      if (!digits) v = 0;
      digits = true;
      if (v < too_large) v = v * 10 + (c - '0');
    }
  }
  return list;
}

struct sequence_key {
  int tag;  // the final byte, or the number before '~'
  key_place place;
};

constexpr sequence_key letter_keys[] = {
    {'A', key_place::up},       {'B', key_place::down}, {'C', key_place::right},
    {'D', key_place::left},     {'H', key_place::home}, {'F', key_place::end},
    {'E', key_place::numpad_5}, {'P', key_place::f1},   {'Q', key_place::f2},
    {'R', key_place::f3},       {'S', key_place::f4},
};

constexpr sequence_key tilde_keys[] = {
    {1, key_place::home}, {2, key_place::insert},  {3, key_place::delete_key},
    {4, key_place::end},  {5, key_place::page_up}, {6, key_place::page_down},
    {7, key_place::home}, {8, key_place::end},     {11, key_place::f1},
    {12, key_place::f2},  {13, key_place::f3},     {14, key_place::f4},
    {15, key_place::f5},  {17, key_place::f6},     {18, key_place::f7},
    {19, key_place::f8},  {20, key_place::f9},     {21, key_place::f10},
    {23, key_place::f11}, {24, key_place::f12},
};

template <size_t N>
key_place find_in(const sequence_key (&table)[N], int tag) {
  for (const sequence_key& k : table) {
    if (k.tag == tag) return k.place;
  }
  return key_place::none;
}

// rxvt and the Linux console send Shift+F1 and Shift+F2 as F11 and F12, and Shift+F3 to Shift+F10
// as the VT220's F13 to F20.
constexpr sequence_key shifted_tilde_keys[] = {
    {25, key_place::f3}, {26, key_place::f4}, {28, key_place::f5}, {29, key_place::f6},
    {31, key_place::f7}, {32, key_place::f8}, {33, key_place::f9}, {34, key_place::f10},
};

// The key of ESC [ tag ~ (or rxvt's other finals), Shift added where the number carries it.
void emit_tilde_key(int tag, modifiers held, std::vector<uint8_t>& codes) {
  key_place place = find_in(tilde_keys, tag);
  if (place == key_place::none) {
    place = find_in(shifted_tilde_keys, tag);
    held.shift = held.shift || place != key_place::none;
  }
  emit_key(place, held, codes);
}

// rxvt's cursor keys: Shift as ESC [ a to d, Ctrl as ESC O a to d.
key_place rxvt_cursor_key(uint8_t final_byte) {
  if (final_byte < 'a' || final_byte > 'd') return key_place::none;
  return find_in(letter_keys, final_byte - 'a' + 'A');
}

// Kitty's own codes for the keypad, from its 0 on, in kitty's order. Kitty tells the digit a key
// typed (Num Lock on) from the function it had (Num Lock off) by the code itself, and leaves the
// Num Lock bit out of the modifiers of keys that type text; so a digit's code takes the table's
// typing state and a function's code its navigation state, whatever the lock bits say.
constexpr int kitty_keypad_first = 57399;
struct kitty_keypad_key {
  key_place place;
  bool navigation = false;
  char32_t lacking = 0;  // what a key the PC's keypad lacks types, as the main keys' character
};
constexpr kitty_keypad_key kitty_keypad[] = {
    {key_place::numpad_0},
    {key_place::numpad_1},
    {key_place::numpad_2},
    {key_place::numpad_3},
    {key_place::numpad_4},
    {key_place::numpad_5},
    {key_place::numpad_6},
    {key_place::numpad_7},
    {key_place::numpad_8},
    {key_place::numpad_9},
    {key_place::numpad_decimal},
    {key_place::numpad_divide},
    {key_place::numpad_multiply},
    {key_place::numpad_subtract},
    {key_place::numpad_add},
    {key_place::numpad_enter},
    {key_place::none, false, '='},
    {key_place::none, false, ','},      // the separator
    {key_place::numpad_4, true},        // Left
    {key_place::numpad_6, true},        // Right
    {key_place::numpad_8, true},        // Up
    {key_place::numpad_2, true},        // Down
    {key_place::numpad_9, true},        // PgUp
    {key_place::numpad_3, true},        // PgDn
    {key_place::numpad_7, true},        // Home
    {key_place::numpad_1, true},        // End
    {key_place::numpad_0, true},        // Ins
    {key_place::numpad_decimal, true},  // Del
    {key_place::numpad_5, true},        // the 5 as no digit
};

// Kitty's event type follows the modifiers after a ':'; a key let go is no key.
bool kitty_release(std::string_view text) {
  constexpr std::string_view release = "3";
  const size_t modifiers = text.find(';');
  if (modifiers == std::string_view::npos) return false;
  std::string_view field = text.substr(modifiers + 1);
  field = field.substr(0, field.find(';'));
  const size_t event = field.find(':');
  return event != std::string_view::npos && field.substr(event + 1) == release;
}

// ESC [ code ; modifiers u: a key named by its character, or by kitty's code for a keypad key.
void emit_kitty_key(std::string_view text, int code, const modifiers& held,
                    std::vector<uint8_t>& codes) {
  if (kitty_release(text)) return;
  constexpr int keypad_size = std::size(kitty_keypad);
  const int index = code - kitty_keypad_first;
  if (index < 0 || index >= keypad_size) {
    emit_typed(static_cast<char32_t>(code), held, codes);
    return;
  }
  const kitty_keypad_key& key = kitty_keypad[index];
  if (key.place == key_place::none) {
    emit_typed(key.lacking, held, codes);
    return;
  }
  key_press press;
  press.place = key.place;
  press.shift = held.shift;
  press.alt = held.alt;
  press.ctrl = held.ctrl;
  // The lock as the PC would have it for the state kitty names: Shift turns it round.
  press.num_lock = key.navigation == held.shift;
  const key_codes mapped = codes_for_key(press);
  if (mapped.types_text) {
    emit_character(static_cast<unsigned char>(find_key(key.place)->us_plain), codes);
  } else {
    emit_codes(mapped, codes);
  }
}

// A complete CSI sequence: ESC [ parameters final. xterm's modifiers ride as the second
// parameter (ESC [ 1 ; 5 A is Ctrl+Up); ESC [ 27 ; m ; c ~ and ESC [ c ; m u name a key by its
// character c. rxvt marks Shift, Ctrl and both with the final $, ^ and @ of its ~ keys. Private
// sequences (mouse, replies) and keys the PC lacks are swallowed.
void emit_csi(std::string_view text, uint8_t final_byte, bool alt, std::vector<uint8_t>& codes) {
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') return;
  const parameter_list p = parameters_of(text);
  modifiers held = from_parameter(p.value[1]);
  held.alt = held.alt || alt;
  switch (final_byte) {
    case '~':
      if (p.value[0] == modify_other_keys_tag && p.count == 3) {
        emit_typed(static_cast<char32_t>(p.value[2]), held, codes);
      } else {
        emit_tilde_key(p.value[0], held, codes);
      }
      return;
    case 'u':
      emit_kitty_key(text, p.value[0], held, codes);
      return;
    case rxvt_shift_final:
      emit_tilde_key(p.value[0], {true, alt, false}, codes);
      return;
    case '^':
      emit_tilde_key(p.value[0], {false, alt, true}, codes);
      return;
    case '@':
      emit_tilde_key(p.value[0], {true, alt, true}, codes);
      return;
    case 'Z':
      held.shift = true;
      emit_key(key_place::tab, held, codes);
      return;
    default:
      break;
  }
  if (const key_place shifted = rxvt_cursor_key(final_byte); shifted != key_place::none) {
    emit_key(shifted, {true, alt, false}, codes);
  } else {
    emit_key(find_in(letter_keys, final_byte), held, codes);
  }
}

// ESC O final: the cursor keys in application mode, F1 to F4, and the keypad.
void emit_ss3(std::string_view text, uint8_t final_byte, bool alt, std::vector<uint8_t>& codes) {
  constexpr std::string_view keypad = "*+,-./0123456789";  // 'j' to 'y'
  if (final_byte == 'M') {
    codes.push_back(key_enter);
  } else if (final_byte == 'X') {
    codes.push_back('=');
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    codes.push_back(static_cast<uint8_t>(keypad[final_byte - 'j']));
  } else if (const key_place ctrl = rxvt_cursor_key(final_byte); ctrl != key_place::none) {
    emit_key(ctrl, {false, alt, true}, codes);
  } else {
    // Old xterms put the modifiers in front: ESC O 5 A.
    modifiers held = from_parameter(parameters_of(text).value[0]);
    held.alt = held.alt || alt;
    emit_key(find_in(letter_keys, final_byte), held, codes);
  }
}

// ESC and then the byte a key sends: that key with Alt.
void emit_alt(uint8_t byte, std::vector<uint8_t>& codes) {
  emit_typed(byte, {false, true, false}, codes);
}

constexpr struct {
  std::string_view capability;
  key_place place;
} terminfo_places[] = {
    {"kcuu1", key_place::up},      {"kcud1", key_place::down},       {"kcuf1", key_place::right},
    {"kcub1", key_place::left},    {"khome", key_place::home},       {"kend", key_place::end},
    {"kich1", key_place::insert},  {"kdch1", key_place::delete_key}, {"kpp", key_place::page_up},
    {"knp", key_place::page_down}, {"kb2", key_place::numpad_5},
};

// The key a terminfo capability names; kcbt is Shift+Tab.
constexpr int keys_per_set = 12, most_function_keys = 63;

bool emit_terminfo_key(std::string_view capability, std::vector<uint8_t>& codes) {
  if (capability == "kcbt") {
    emit_key(key_place::tab, {true, false, false}, codes);
    return true;
  }
  for (const auto& named : terminfo_places) {
    if (named.capability == capability) {
      emit_key(named.place, {}, codes);
      return true;
    }
  }
  if (!capability.starts_with("kf")) return false;
  int number = 0;
  for (char c : capability.substr(2)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > most_function_keys) return false;
  const int set = (number - 1) / keys_per_set;
  const auto place =
      static_cast<key_place>(static_cast<int>(key_place::f1) + (number - 1) % keys_per_set);
  // Plain, Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
  constexpr modifiers sets[] = {{false, false, false}, {true, false, false}, {false, false, true},
                                {true, false, true},   {false, true, false}, {true, true, false}};
  emit_key(place, sets[set], codes);
  return true;
}

// A whole sequence that gave no code: the terminal's terminfo entry may name it.
void emit_named_by_terminfo(const key_decoder& d, std::string_view sequence,
                            std::vector<uint8_t>& codes) {
  for (const named_key& k : d.terminfo_keys) {
    if (k.bytes == sequence && emit_terminfo_key(k.capability, codes)) return;
  }
}

bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool is_parameter_or_intermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

void feed(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes);

// A byte that cannot go on the sequence pending: the sequence is dropped and the byte read
// afresh, so that it is neither lost nor taken for part of a key.
void restart_with(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  d.pending.clear();
  feed(d, b, codes);
}

bool is_string_introducer(uint8_t b) {
  return string_introducers.find(static_cast<char>(b)) != std::string_view::npos;
}

// Inside a terminal's answer string, kept as ESC, its introducer and whether an ESC came last:
// the whole string is dropped, whenever it arrives. A string broken off by another sequence
// gives way to it.
void feed_string(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  const bool after_escape = p.size() == 3 && static_cast<uint8_t>(p[2]) == escape;
  if (after_escape && b != string_terminator_final) {
    p.assign(1, static_cast<char>(escape));
    feed(d, b, codes);
  } else if (after_escape || b == bell) {
    p.clear();
  } else {
    p.resize(3);
    p[2] = b == escape ? static_cast<char>(escape) : inside_string;
  }
}

bool is_utf8_continuation(uint8_t b) {
  return (b & utf8_continuation_mask) == utf8_continuation;
}

// The values of a mouse report that have come, and whether the last may be the lead of a
// two-byte character still to be finished.
struct mouse_progress {
  size_t values = 0;
  bool may_go_on = false;
};

mouse_progress progress_of(std::string_view values) {
  mouse_progress m;
  for (char c : values) {
    const auto b = static_cast<uint8_t>(c);
    if (m.may_go_on && is_utf8_continuation(b)) {
      m.may_go_on = false;
    } else {
      ++m.values;
      m.may_go_on = utf8_length(b) == 2;
    }
  }
  return m;
}

// Inside a mouse report, which a program run before may have left the terminal sending: its raw
// values are swallowed, whichever encoding they come in. A third value that could be the lead of
// a character ends the report unless a continuation byte follows.
void feed_mouse(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  const mouse_progress before = progress_of(std::string_view(p).substr(x10_mouse_prefix));
  if (before.values == x10_mouse_values) {
    if (is_utf8_continuation(b)) {
      p.clear();
    } else {
      restart_with(d, b, codes);
    }
    return;
  }
  p.push_back(static_cast<char>(b));
  const mouse_progress after = progress_of(std::string_view(p).substr(x10_mouse_prefix));
  if (after.values == x10_mouse_values && !after.may_go_on) p.clear();
}

// A terminal whose entry names ESC [ M for a key (FreeBSD's console, for F1) sends no X10
// reports.
bool names_x10_mouse_prefix(const key_decoder& d) {
  constexpr std::string_view prefix = "\x1b[M";
  return std::any_of(d.terminfo_keys.begin(), d.terminfo_keys.end(),
                     [&](const named_key& k) { return k.bytes == prefix; });
}

bool in_mouse_report(const std::string& p) {
  return p.size() >= x10_mouse_prefix && static_cast<uint8_t>(p[1]) == csi_introducer &&
         static_cast<uint8_t>(p[2]) == x10_mouse_final;
}

void feed_sequence(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  if (in_mouse_report(p)) {
    feed_mouse(d, b, codes);
    return;
  }
  if (p.size() == 1) {
    // ESC _ and the like are Alt with that key when nothing follows within the wait.
    if (b == csi_introducer || b == ss3_introducer || b == escape || is_string_introducer(b)) {
      p.push_back(static_cast<char>(b));
    } else if (b >= first_non_ascii) {
      restart_with(d, b, codes);
    } else {
      p.clear();
      emit_alt(b, codes);
    }
    return;
  }
  if (is_string_introducer(static_cast<uint8_t>(p[1]))) {
    feed_string(d, b, codes);
    return;
  }
  if (static_cast<uint8_t>(p[1]) == escape) {
    // ESC ESC: either ESC twice or Alt on a sequence that follows (rxvt's Alt+Up).
    if (p.size() == 2 && (b == csi_introducer || b == ss3_introducer)) {
      p.erase(0, 1);
      p.push_back(static_cast<char>(b));
      d.alt_prefix = true;
      return;
    }
    codes.push_back(key_escape);
    p.erase(0, 1);
    feed_sequence(d, b, codes);
    return;
  }
  const bool csi = static_cast<uint8_t>(p[1]) == csi_introducer;
  if (csi && p.size() == 2 && b == csi_introducer) {  // the Linux console's ESC [ [ A for F1
    p.push_back(static_cast<char>(b));
    return;
  }
  if (csi && p.size() == 3 && static_cast<uint8_t>(p[2]) == csi_introducer) {
    p.clear();
    if (b >= 'A' && b <= 'E') {
      emit_key(static_cast<key_place>(static_cast<uint8_t>(key_place::f1) + b - 'A'), {}, codes);
    } else if (!is_final_byte(b)) {
      feed(d, b, codes);
    }
    return;
  }
  if (csi && p.size() == 2 && b == x10_mouse_final && !names_x10_mouse_prefix(d)) {
    p.push_back(static_cast<char>(b));
    return;
  }
  const bool ends = is_final_byte(b) || (csi && b == rxvt_shift_final && p.size() > 2);
  if (ends && p.size() >= longest_sequence) {
    p.clear();  // too long for a key, and not kept whole: nothing is read from it
  } else if (ends) {
    const std::string sequence = p + static_cast<char>(b);
    const std::string parameters = p.substr(2);
    p.clear();
    const size_t before = codes.size();
    if (csi) {
      emit_csi(parameters, b, d.alt_prefix, codes);
    } else {
      emit_ss3(parameters, b, d.alt_prefix, codes);
    }
    if (codes.size() == before && !d.alt_prefix) emit_named_by_terminfo(d, sequence, codes);
  } else if (is_parameter_or_intermediate(b)) {
    if (p.size() < longest_sequence) p.push_back(static_cast<char>(b));
  } else {
    restart_with(d, b, codes);
  }
}

void feed(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  if (p.empty()) {
    d.alt_prefix = false;
    if (b == escape || utf8_length(b) > 0) {
      p.push_back(static_cast<char>(b));
    } else if (b < first_non_ascii) {
      emit_plain(b, codes);
    }
    return;
  }
  if (static_cast<uint8_t>(p[0]) == escape) {
    feed_sequence(d, b, codes);
    return;
  }
  if (!is_utf8_continuation(b)) {
    restart_with(d, b, codes);
    return;
  }
  p.push_back(static_cast<char>(b));
  if (p.size() == utf8_length(static_cast<uint8_t>(p[0]))) {
    emit_utf8(p, codes);
    p.clear();
  }
}

}  // namespace

std::vector<std::string> terminfo_key_capabilities() {
  std::vector<std::string> names = {"kcbt"};
  for (const auto& named : terminfo_places) names.emplace_back(named.capability);
  for (int n = 1; n <= most_function_keys; ++n) names.push_back("kf" + std::to_string(n));
  return names;
}

void decode_key_bytes(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint8_t>& codes) {
  decode_key_timeout(decoder, now_ms, codes);
  for (char c : bytes) feed(decoder, static_cast<uint8_t>(c), codes);
  decoder.last_byte_ms = now_ms;
}

void decode_key_timeout(key_decoder& decoder, int64_t now_ms, std::vector<uint8_t>& codes) {
  std::string& p = decoder.pending;
  if (p.empty() || now_ms < key_decoder_deadline(decoder)) return;
  if (static_cast<uint8_t>(p[0]) == escape) {
    if (p.size() == 1) {
      codes.push_back(key_escape);
    } else if (p.size() == 2 && static_cast<uint8_t>(p[1]) == escape) {
      codes.push_back(key_escape);
      codes.push_back(key_escape);
    } else if (p.size() == 2) {
      emit_alt(static_cast<uint8_t>(p[1]), codes);  // Alt+[ or Alt+O on its own
    }
  }
  p.clear();
}

// A sequence begun (ESC and the byte that introduces it) waits for the rest as long as a terminal
// may take to send it; ESC alone, ESC ESC and a character's bytes only as long as a key's bytes
// come apart.
int64_t key_decoder_deadline(const key_decoder& decoder) {
  const std::string& p = decoder.pending;
  if (p.empty()) return std::numeric_limits<int64_t>::max();
  const bool sequence_begun =
      static_cast<uint8_t>(p[0]) == escape && p.size() >= 2 && static_cast<uint8_t>(p[1]) != escape;
  return decoder.last_byte_ms + (sequence_begun ? reply_wait_ms : lone_escape_wait_ms);
}

}  // namespace pc
