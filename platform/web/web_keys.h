// The keyboard as the program's PC gives it, worked out from a browser's key presses without
// side effects.
//
// A press is described by KeyboardEvent.code (the physical key, which picks the PC key for the
// control codes and the two-code keys, whatever the layout) and KeyboardEvent.key (the layout's
// text, which gives the printable characters as their byte in the PC's character set). The codes
// follow the window's: Enter 13, ESC 27, Backspace 8, Tab 9, Ctrl+letter 1 to 26, and 0 then the
// PC BIOS scan code for the function keys, the cursor and editing keys (the keypad's too when
// the browser reports it navigating, with Num Lock off) and Alt with a letter or digit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

struct web_key_press {
  std::string_view code;  // KeyboardEvent.code, e.g. "KeyA", "Numpad7", "F5"
  std::string_view key;   // KeyboardEvent.key, e.g. "a", "Home", "Dead"
  bool shift, ctrl, alt;
  bool alt_graph;  // AltGr held: the layout's third level, text rather than Ctrl+Alt
};

std::vector<uint8_t> map_web_key(const web_key_press& press);

}  // namespace pc
