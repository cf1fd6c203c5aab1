// The keyboard as the program's PC gives it, worked out from a browser's key presses without
// side effects, through the PC's key table that the window uses too.
//
// A press is described by KeyboardEvent.code (the physical key: the place in the table), .key
// (the layout's character for it, or a key name such as "Shift" or "Dead") and the modifiers
// held. A press that types text gives the layout's character as its byte in the PC's character
// set, or nothing when the PC has no such character; AltGr with a character is always text.
//
// Text typed into an editable element (a phone's own keyboard, which sends words, compositions
// and corrections rather than key presses) gives each character's byte in the same way; a
// character the PC lacks, and a control character, gives nothing.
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
  bool num_lock;
};

std::vector<uint8_t> map_web_key(const web_key_press& press);
std::vector<uint8_t> map_web_text(std::string_view text);

}  // namespace pc
