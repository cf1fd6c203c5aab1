/*
 * Turns SDL key and text events into the codes the program reads, with keyboard_state carrying
 * what one event means for the next. map_key_down() gives a key's codes at once or, for a possible
 * AltGr press, stores them. map_text_input() then either drops the text, passes it on as
 * characters or gives out the stored codes. settle_key_press() gives them out when no text has
 * decided the matter, so it must run once the pending events are handled.
 */
#include "sdl_keys.h"

#include "cp437.h"

namespace pc {

namespace {

key_press describe(const SDL_Keysym& key) {
  key_press press;
  press.place = key_at_usb_usage(key.scancode);
  // Keysyms with this bit stand for keys without a character, so layout_char keeps its default.
  if ((key.sym & SDLK_SCANCODE_MASK) == 0) press.layout_char = static_cast<char32_t>(key.sym);
  press.shift = (key.mod & KMOD_SHIFT) != 0;
  press.ctrl = (key.mod & KMOD_CTRL) != 0;
  press.alt = (key.mod & KMOD_ALT) != 0;
  press.num_lock = (key.mod & KMOD_NUM) != 0;
  return press;
}

std::vector<uint8_t> codes_of(const key_codes& codes) {
  return {codes.code, codes.code + codes.count};
}

// Right Alt alone on a key that may carry AltGr characters: the text decides.
bool may_be_alt_gr(const SDL_Keysym& key, const key_press& press) {
  // The range test relies on the order of the key_place values.
  return (key.mod & KMOD_RALT) != 0 && (key.mod & (KMOD_LALT | KMOD_CTRL)) == 0 &&
         press.place >= key_place::a && press.place <= key_place::intl_backslash;
}

char32_t lower_ascii(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Alt only lets the key type what it types anyway: its own character, or, with Shift, the one
// over it.
bool typed_by_alt(const key_press& press, char32_t typed) {
  if (lower_ascii(typed) == lower_ascii(press.layout_char)) return true;
  const pc_key* key = find_key(press.place);
  return press.shift && key != nullptr && typed == static_cast<unsigned char>(key->us_shift);
}

}  // namespace

std::vector<uint8_t> map_key_down(keyboard_state& state, const SDL_Keysym& key) {
  // An earlier press still waiting is settled first, so its codes come before this key's.
  std::vector<uint8_t> codes = settle_key_press(state);
  const key_press press = describe(key);
  if ((key.mod & KMOD_MODE) != 0) {
    state.text_wanted = true;  // AltGr as the layout's own modifier
    return codes;
  }
  const key_codes mapped = codes_for_key(press);
  if (may_be_alt_gr(key, press)) {
    state.right_alt_waiting = true;
    state.waiting_press = press;
    state.waiting_codes = mapped;
    state.text_wanted = false;
    return codes;
  }
  state.text_wanted = mapped.types_text;
  const std::vector<uint8_t> own = codes_of(mapped);
  codes.insert(codes.end(), own.begin(), own.end());
  return codes;
}

std::vector<uint8_t> map_text_input(keyboard_state& state, const char* utf8) {
  if (state.right_alt_waiting) {
    std::string_view first = utf8;
    if (first.empty() || typed_by_alt(state.waiting_press, next_code_point(first))) {
      return settle_key_press(state);
    }
    // Other text means AltGr typed it: the stored codes are given up and the text goes through
    // below.
    state.right_alt_waiting = false;
    state.text_wanted = true;
  }
  // Only one text event is swallowed for a press; the next one counts again.
  if (!state.text_wanted) {
    state.text_wanted = true;
    return {};
  }
  std::vector<uint8_t> codes;
  for (std::string_view rest = utf8; !rest.empty();) {
    const int character = unicode_to_cp437(next_code_point(rest));
    // Characters without a place in the PC's set are left out.
    if (character >= 0) codes.push_back(static_cast<uint8_t>(character));
  }
  return codes;
}

std::vector<uint8_t> settle_key_press(keyboard_state& state) {
  if (!state.right_alt_waiting) return {};
  state.right_alt_waiting = false;
  state.text_wanted = true;  // the press's own text, if any, has come and gone
  return codes_of(state.waiting_codes);
}

bool is_fullscreen_toggle(const SDL_Keysym& key) {
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0 &&
         (key.mod & KMOD_CTRL) == 0;
}

}  // namespace pc
