// The keyboard as the program's PC gives it, worked out from SDL's events without side effects.
//
// A key press is described by its place (SDL's scancode is its USB usage), the character the
// layout puts on it (its keysym) and the modifiers held, and given the codes of the PC's key
// table. Printable characters come from SDL's text input, so they follow the layout, and stand
// as their byte in the PC's character set. A press that gives codes, or none with Ctrl or Alt
// held, swallows the text SDL sends for that same press, so Alt+X never also types x.
//
// SDL reports AltGr as right Alt. So a right-Alt press on a key of the main block waits for the
// text of that same press: text other than the key's own character is what AltGr typed and
// stands; otherwise, or when no text comes with the press, it is Alt and gives its codes.
// Repeats of a held key map like the first press.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "pc_keys.h"

namespace pc {

struct keyboard_state {
  bool text_wanted = true;  // the text SDL sends next belongs to the last press
  bool right_alt_waiting = false;
  key_press waiting_press;  // the right-Alt press waiting for its text
  key_codes waiting_codes;  // what it gives if it was Alt
};

std::vector<uint8_t> map_key_down(keyboard_state& state, const SDL_Keysym& key);
std::vector<uint8_t> map_text_input(keyboard_state& state, const char* utf8);
// Settles a right-Alt press once the events that arrived with it are handled: it was Alt.
std::vector<uint8_t> settle_key_press(keyboard_state& state);

// Alt+Enter is the window's own: it switches between full-screen and a window.
bool is_fullscreen_toggle(const SDL_Keysym& key);

}  // namespace pc
