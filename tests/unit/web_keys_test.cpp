/*
 * Checks the translation of browser keyboard input into PC key codes, by table. One table pairs
 * single key presses with the bytes expected from pc::map_web_key; the other pairs whole strings
 * with the bytes expected from pc::map_web_text. Each row is independent of the others, and its
 * name labels a failure.
 */
#include "web_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each value is its own bit, so a row can combine them: AltGr rows hold alt_graph | ctrl | alt,
// which is 8 + 2 + 4 = 14.
enum held : unsigned { none = 0, shift = 1, ctrl = 2, alt = 4, alt_graph = 8, num_lock = 16 };

struct key_case {
  const char* name;
  // Matters where key alone can't decide: Ctrl with a Cyrillic letter on KeyZ gives 26, Z's
  // control code, yet Ctrl with "a" on KeyQ gives 1, from the letter.
  const char* code;
  const char* key;
  unsigned modifiers;
  // Empty when the press must give nothing. A leading 0 marks a two-byte code, as in {0, 59} for
  // F1.
  std::vector<uint8_t> codes;
};

// Presses as Chromium reports them (KeyboardEvent.code, .key and the modifiers).
const key_case key_cases[] = {
    {"letter", "KeyA", "a", none, {'a'}},
    {"shifted letter", "KeyA", "A", shift, {'A'}},
    {"layout's character", "Digit2", "\"", shift, {'"'}},
    {"accented letter in the PC's set", "Digit2", "\xC3\xA9", none, {130}},
    {"character the PC lacks", "KeyE", "\xE2\x82\xAC", alt_graph | ctrl | alt, {}},
    {"AltGr's character", "KeyQ", "@", alt_graph | ctrl | alt, {'@'}},
    {"dead key", "BracketLeft", "Dead", none, {}},
    {"Shift alone", "ShiftLeft", "Shift", shift, {}},
    {"Enter", "Enter", "Enter", none, {13}},
    {"keypad Enter", "NumpadEnter", "Enter", none, {13}},
    {"Ctrl+Enter", "Enter", "Enter", ctrl, {10}},
    {"ESC", "Escape", "Escape", none, {27}},
    {"Backspace", "Backspace", "Backspace", none, {8}},
    {"Tab", "Tab", "Tab", none, {9}},
    {"Shift+Tab", "Tab", "Tab", shift, {0, 15}},
    {"Ctrl+C", "KeyC", "c", ctrl, {3}},
    {"Ctrl+A where the layout has A", "KeyQ", "a", ctrl, {1}},
    {"Ctrl with a letter of another script", "KeyZ", "\xD1\x8F", ctrl, {26}},
    {"Ctrl+digit", "Digit1", "1", ctrl, {}},
    {"Ctrl+2", "Digit2", "2", ctrl, {0, 3}},
    {"F1", "F1", "F1", none, {0, 59}},
    {"F10", "F10", "F10", none, {0, 68}},
    {"Shift+F1", "F1", "F1", shift, {0, 84}},
    {"Ctrl+F12", "F12", "F12", ctrl, {0, 138}},
    {"Alt+F4", "F4", "F4", alt, {0, 107}},
    {"F13 is no PC key", "F13", "F13", none, {}},
    {"Up", "ArrowUp", "ArrowUp", none, {0, 72}},
    {"Ctrl+Left", "ArrowLeft", "ArrowLeft", ctrl, {0, 115}},
    {"Del", "Delete", "Delete", none, {0, 83}},
    {"keypad 8, Num Lock off", "Numpad8", "ArrowUp", none, {0, 72}},
    {"keypad 8, Num Lock on", "Numpad8", "8", num_lock, {'8'}},
    {"Shift+keypad 8, Num Lock on", "Numpad8", "ArrowUp", num_lock | shift, {0, 72}},
    {"keypad point, Num Lock off", "NumpadDecimal", "Delete", none, {0, 83}},
    {"Alt+X", "KeyX", "x", alt, {0, 45}},
    {"Alt+1", "Digit1", "1", alt, {0, 120}},
    {"Alt+0", "Digit0", "0", alt, {0, 129}},
    {"Alt+minus", "Minus", "-", alt, {0, 130}},
    {"Alt+comma", "Comma", ",", alt, {0, 51}},
    {"Alt with a key the PC lacks", "F13", "F13", alt, {}},
};

TEST(WebKeys, PressesGiveThePcsCodes) {
  for (const key_case& c : key_cases) {
    // Filled by position, so the flags must stay in the order of the struct's members; two swapped
    // bools would still compile.
    const pc::web_key_press press = {c.code,
                                     c.key,
                                     (c.modifiers & shift) != 0,
                                     (c.modifiers & ctrl) != 0,
                                     (c.modifiers & alt) != 0,
                                     (c.modifiers & alt_graph) != 0,
                                     (c.modifiers & num_lock) != 0};
    // Compares length and order too, so a stray extra byte fails the row.
    EXPECT_EQ(pc::map_web_key(press), c.codes) << c.name;
  }
}

// Text is UTF-8, so bytes in and codes out differ in number: the five bytes of the accented row
// give three codes. A lead byte with no continuation is dropped alone, and the "n" after it must
// survive.
TEST(WebKeys, TypedTextGivesEachCharactersByte) {
  const struct {
    const char* name;
    const char* text;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"a word at once", "12", {'1', '2'}},
      {"accented letters in the PC's set", "\xC3\xA9t\xC3\xA9", {130, 't', 130}},
      {"characters the PC lacks are left out", "y\xE2\x82\xAC\xF0\x9F\x98\x80", {'y'}},
      {"control characters are left out", "\t5\x7F", {'5'}},
      {"malformed UTF-8 is left out", "\xC3n", {'n'}},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::map_web_text(c.text), c.codes) << c.name;
}

}  // namespace
