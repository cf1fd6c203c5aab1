// The keyboard as the program's PC gives it, worked out from SDL's events without side effects.
//
// Printable characters come from SDL's text input, so they follow the keyboard layout, and stand
// as their byte in the PC's character set. Key presses give the control codes (Enter 13, ESC 27,
// Backspace 8, Tab 9, Ctrl+letter 1 to 26) and the two-code keys: 0, then the standard PC BIOS
// scan code (function keys, cursor keys, the editing keys, the keypad with Num Lock off, Alt with
// a letter or digit). A key press that gave codes swallows the text SDL sends for that same press,
// so Alt+X never also types x. Repeats of a held key map like the first press.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace pc {

struct keyboard_state {
  bool swallow_text = false;  // the last key press gave codes of its own
};

std::vector<uint8_t> map_key_down(keyboard_state& state, const SDL_Keysym& key);
std::vector<uint8_t> map_text_input(keyboard_state& state, const char* utf8);

// Alt+Enter is the window's own: it switches between full-screen and a window.
bool is_fullscreen_toggle(const SDL_Keysym& key);

}  // namespace pc
