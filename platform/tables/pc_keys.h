// The PC's keyboard: the codes each key gives a program, plain and with Shift, Ctrl or Alt held,
// as the BIOS of an enhanced (101/102-key) keyboard gives them, and the one mapping from a key
// press to those codes that every presenter feeds.
//
// A presenter describes a press by the key's place (its USB usage or KeyboardEvent.code name
// find it), the modifiers held and the character the layout puts on the key; codes_for_key then
// gives one code, two codes (0 and the second code), nothing, or says that the press types the
// text the layout gives it (a printable key with neither Ctrl nor Alt), which the presenter then
// turns into the PC's characters. AltGr typing a character is text as well: the presenter, which
// alone can tell AltGr from Alt, passes such a press as text without calling the mapping.
// Letters and digits follow the layout (Alt+A is 0,30 wherever the layout puts A); every other
// key goes by its place, as the PC's scan codes do. The mapping is pure and keeps no state. The
// control codes keys give (Enter, ESC, ...) are the console's own, in console.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console.h"

namespace pc {

// The keys, by their place on a US keyboard.
// clang-format off
enum class key_place : uint8_t {
  none,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9, digit_0,
  minus, equals, bracket_left, bracket_right, backslash, hash, semicolon, quote, backquote,
  comma, period, slash, space, intl_backslash,
  escape, backspace, tab, enter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  insert, delete_key, home, end, page_up, page_down, up, down, left, right,
  numpad_1, numpad_2, numpad_3, numpad_4, numpad_5, numpad_6, numpad_7, numpad_8, numpad_9,
  numpad_0, numpad_decimal, numpad_enter, numpad_add, numpad_subtract, numpad_multiply,
  numpad_divide,
};
// clang-format on

// What a key gives in one state of the modifiers: no_code, a single code (1 to 255), a two-code
// key's second code (second_code(scan)), or the text the layout types for it.
using pc_key_code = uint16_t;
constexpr pc_key_code no_code = 0;
constexpr pc_key_code typed_text = 0x200;
constexpr pc_key_code two_code_flag = 0x100;
constexpr pc_key_code second_code(uint8_t scan_code) {
  return static_cast<pc_key_code>(two_code_flag | scan_code);
}

struct pc_key {
  key_place place;
  uint8_t usb_usage;  // the USB HID usage of the key, which SDL's scancode is
  char us_plain;      // what it types on a US layout, plain and shifted; 0 for nothing
  char us_shift;
  bool follows_num_lock;  // a keypad key that types its text with Num Lock on
  pc_key_code plain, shift, ctrl, alt;
  const char* code_name;  // KeyboardEvent.code of the key, if it has a name of its own
};

namespace key_table {

constexpr pc_key_code t = typed_text;
constexpr pc_key_code no = no_code;
constexpr pc_key_code s(uint8_t scan_code) {
  return second_code(scan_code);
}

// With Num Lock on, a keypad key's plain and shifted codes change places.
// clang-format off
inline constexpr pc_key rows[] = {
    {key_place::a, 4, 'a', 'A', false, t, t, 1, s(30), "KeyA"},
    {key_place::b, 5, 'b', 'B', false, t, t, 2, s(48), "KeyB"},
    {key_place::c, 6, 'c', 'C', false, t, t, 3, s(46), "KeyC"},
    {key_place::d, 7, 'd', 'D', false, t, t, 4, s(32), "KeyD"},
    {key_place::e, 8, 'e', 'E', false, t, t, 5, s(18), "KeyE"},
    {key_place::f, 9, 'f', 'F', false, t, t, 6, s(33), "KeyF"},
    {key_place::g, 10, 'g', 'G', false, t, t, 7, s(34), "KeyG"},
    {key_place::h, 11, 'h', 'H', false, t, t, 8, s(35), "KeyH"},
    {key_place::i, 12, 'i', 'I', false, t, t, 9, s(23), "KeyI"},
    {key_place::j, 13, 'j', 'J', false, t, t, 10, s(36), "KeyJ"},
    {key_place::k, 14, 'k', 'K', false, t, t, 11, s(37), "KeyK"},
    {key_place::l, 15, 'l', 'L', false, t, t, 12, s(38), "KeyL"},
    {key_place::m, 16, 'm', 'M', false, t, t, 13, s(50), "KeyM"},
    {key_place::n, 17, 'n', 'N', false, t, t, 14, s(49), "KeyN"},
    {key_place::o, 18, 'o', 'O', false, t, t, 15, s(24), "KeyO"},
    {key_place::p, 19, 'p', 'P', false, t, t, 16, s(25), "KeyP"},
    {key_place::q, 20, 'q', 'Q', false, t, t, 17, s(16), "KeyQ"},
    {key_place::r, 21, 'r', 'R', false, t, t, 18, s(19), "KeyR"},
    {key_place::s, 22, 's', 'S', false, t, t, 19, s(31), "KeyS"},
    {key_place::t, 23, 't', 'T', false, t, t, 20, s(20), "KeyT"},
    {key_place::u, 24, 'u', 'U', false, t, t, 21, s(22), "KeyU"},
    {key_place::v, 25, 'v', 'V', false, t, t, 22, s(47), "KeyV"},
    {key_place::w, 26, 'w', 'W', false, t, t, 23, s(17), "KeyW"},
    {key_place::x, 27, 'x', 'X', false, t, t, 24, s(45), "KeyX"},
    {key_place::y, 28, 'y', 'Y', false, t, t, 25, s(21), "KeyY"},
    {key_place::z, 29, 'z', 'Z', false, t, t, 26, s(44), "KeyZ"},
    {key_place::digit_1, 30, '1', '!', false, t, t, no, s(120), "Digit1"},
    {key_place::digit_2, 31, '2', '@', false, t, t, s(3), s(121), "Digit2"},
    {key_place::digit_3, 32, '3', '#', false, t, t, no, s(122), "Digit3"},
    {key_place::digit_4, 33, '4', '$', false, t, t, no, s(123), "Digit4"},
    {key_place::digit_5, 34, '5', '%', false, t, t, no, s(124), "Digit5"},
    {key_place::digit_6, 35, '6', '^', false, t, t, 30, s(125), "Digit6"},
    {key_place::digit_7, 36, '7', '&', false, t, t, no, s(126), "Digit7"},
    {key_place::digit_8, 37, '8', '*', false, t, t, no, s(127), "Digit8"},
    {key_place::digit_9, 38, '9', '(', false, t, t, no, s(128), "Digit9"},
    {key_place::digit_0, 39, '0', ')', false, t, t, no, s(129), "Digit0"},
    {key_place::minus, 45, '-', '_', false, t, t, 31, s(130), "Minus"},
    {key_place::equals, 46, '=', '+', false, t, t, no, s(131), "Equal"},
    {key_place::bracket_left, 47, '[', '{', false, t, t, 27, s(26), "BracketLeft"},
    {key_place::bracket_right, 48, ']', '}', false, t, t, 29, s(27), "BracketRight"},
    {key_place::backslash, 49, '\\', '|', false, t, t, 28, s(43), "Backslash"},
    {key_place::hash, 50, 0, 0, false, t, t, 28, s(43), nullptr},
    {key_place::semicolon, 51, ';', ':', false, t, t, no, s(39), "Semicolon"},
    {key_place::quote, 52, '\'', '"', false, t, t, no, s(40), "Quote"},
    {key_place::backquote, 53, '`', '~', false, t, t, no, s(41), "Backquote"},
    {key_place::comma, 54, ',', '<', false, t, t, no, s(51), "Comma"},
    {key_place::period, 55, '.', '>', false, t, t, no, s(52), "Period"},
    {key_place::slash, 56, '/', '?', false, t, t, no, s(53), "Slash"},
    {key_place::space, 44, ' ', ' ', false, t, t, ' ', ' ', "Space"},
    {key_place::intl_backslash, 100, 0, 0, false, t, t, no, no, "IntlBackslash"},
    {key_place::escape, 41, 0, 0, false, 27, 27, 27, s(1), "Escape"},
    {key_place::backspace, 42, 0, 0, false, 8, 8, 127, s(14), "Backspace"},
    {key_place::tab, 43, 0, 0, false, 9, s(15), s(148), s(165), "Tab"},
    {key_place::enter, 40, 0, 0, false, 13, 13, 10, s(28), "Enter"},
    {key_place::f1, 58, 0, 0, false, s(59), s(84), s(94), s(104), "F1"},
    {key_place::f2, 59, 0, 0, false, s(60), s(85), s(95), s(105), "F2"},
    {key_place::f3, 60, 0, 0, false, s(61), s(86), s(96), s(106), "F3"},
    {key_place::f4, 61, 0, 0, false, s(62), s(87), s(97), s(107), "F4"},
    {key_place::f5, 62, 0, 0, false, s(63), s(88), s(98), s(108), "F5"},
    {key_place::f6, 63, 0, 0, false, s(64), s(89), s(99), s(109), "F6"},
    {key_place::f7, 64, 0, 0, false, s(65), s(90), s(100), s(110), "F7"},
    {key_place::f8, 65, 0, 0, false, s(66), s(91), s(101), s(111), "F8"},
    {key_place::f9, 66, 0, 0, false, s(67), s(92), s(102), s(112), "F9"},
    {key_place::f10, 67, 0, 0, false, s(68), s(93), s(103), s(113), "F10"},
    {key_place::f11, 68, 0, 0, false, s(133), s(135), s(137), s(139), "F11"},
    {key_place::f12, 69, 0, 0, false, s(134), s(136), s(138), s(140), "F12"},
    {key_place::insert, 73, 0, 0, false, s(82), s(82), s(146), s(162), "Insert"},
    {key_place::home, 74, 0, 0, false, s(71), s(71), s(119), s(151), "Home"},
    {key_place::page_up, 75, 0, 0, false, s(73), s(73), s(132), s(153), "PageUp"},
    {key_place::delete_key, 76, 0, 0, false, s(83), s(83), s(147), s(163), "Delete"},
    {key_place::end, 77, 0, 0, false, s(79), s(79), s(117), s(159), "End"},
    {key_place::page_down, 78, 0, 0, false, s(81), s(81), s(118), s(161), "PageDown"},
    {key_place::right, 79, 0, 0, false, s(77), s(77), s(116), s(157), "ArrowRight"},
    {key_place::left, 80, 0, 0, false, s(75), s(75), s(115), s(155), "ArrowLeft"},
    {key_place::down, 81, 0, 0, false, s(80), s(80), s(145), s(160), "ArrowDown"},
    {key_place::up, 82, 0, 0, false, s(72), s(72), s(141), s(152), "ArrowUp"},
    {key_place::numpad_divide, 84, '/', '/', false, t, t, s(149), s(164), "NumpadDivide"},
    {key_place::numpad_multiply, 85, '*', '*', false, t, t, s(150), s(55), "NumpadMultiply"},
    {key_place::numpad_subtract, 86, '-', '-', false, t, t, s(142), s(74), "NumpadSubtract"},
    {key_place::numpad_add, 87, '+', '+', false, t, t, s(144), s(78), "NumpadAdd"},
    {key_place::numpad_enter, 88, 0, 0, false, 13, 13, 10, s(166), "NumpadEnter"},
    {key_place::numpad_1, 89, '1', '1', true, s(79), t, s(117), no, "Numpad1"},
    {key_place::numpad_2, 90, '2', '2', true, s(80), t, s(145), no, "Numpad2"},
    {key_place::numpad_3, 91, '3', '3', true, s(81), t, s(118), no, "Numpad3"},
    {key_place::numpad_4, 92, '4', '4', true, s(75), t, s(115), no, "Numpad4"},
    {key_place::numpad_5, 93, '5', '5', true, s(76), t, s(143), no, "Numpad5"},
    {key_place::numpad_6, 94, '6', '6', true, s(77), t, s(116), no, "Numpad6"},
    {key_place::numpad_7, 95, '7', '7', true, s(71), t, s(119), no, "Numpad7"},
    {key_place::numpad_8, 96, '8', '8', true, s(72), t, s(141), no, "Numpad8"},
    {key_place::numpad_9, 97, '9', '9', true, s(73), t, s(132), no, "Numpad9"},
    {key_place::numpad_0, 98, '0', '0', true, s(82), t, s(146), no, "Numpad0"},
    {key_place::numpad_decimal, 99, '.', '.', true, s(83), t, s(147), no, "NumpadDecimal"},
};
// clang-format on

}  // namespace key_table

// The row of a key; nullptr for key_place::none.
const pc_key* find_key(key_place place);
// The key with that USB usage (SDL's scancode) or KeyboardEvent.code; key_place::none if the PC
// has no such key.
key_place key_at_usb_usage(uint32_t usage);
key_place key_named(std::string_view code_name);
// The key and Shift that type c on a US layout, for terminals that report keys by character.
struct us_key {
  key_place place;
  bool shift;
};
std::optional<us_key> key_typing(char32_t c);

struct key_press {
  key_place place = key_place::none;
  // The character the layout puts on the key, unshifted (or as reported with Shift), 0 when it
  // has none; letters and digits go by it, so that Alt and Ctrl follow the layout.
  char32_t layout_char = 0;
  bool shift = false, ctrl = false, alt = false, num_lock = false;
};

struct key_codes {
  uint8_t count = 0;  // how many of code are given: 0, 1 or 2
  uint8_t code[2] = {};
  bool types_text = false;  // the press types the layout's text for it instead
};

// Alt counts before Ctrl, Ctrl before Shift. A key the table does not know types its text
// unless Ctrl or Alt is held.
key_codes codes_for_key(const key_press& press);

}  // namespace pc
