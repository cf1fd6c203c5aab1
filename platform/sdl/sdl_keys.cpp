#include "sdl_keys.h"

#include "console.h"
#include "cp437.h"

namespace pc {

namespace {

constexpr uint8_t ctrl_enter = 10;
constexpr uint8_t ctrl_backspace = 127;

// The BIOS scan codes of the letter keys, a to z.
constexpr uint8_t letter_scan_codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt+1 to Alt+9, then Alt+0.
constexpr uint8_t alt_digit_first = 120;
constexpr uint8_t alt_minus = 130;
constexpr uint8_t alt_equals = 131;
constexpr uint8_t shift_tab = 15;

struct function_key_codes {
  uint8_t plain, shift, ctrl, alt;
};
constexpr function_key_codes f1_to_f10_first = {59, 84, 94, 104};
constexpr function_key_codes f11 = {133, 135, 137, 139};
constexpr function_key_codes f12 = {134, 136, 138, 140};

struct navigation_key {
  SDL_Keycode key;
  SDL_Keycode keypad;  // the keypad key that acts as it with Num Lock off
  uint8_t plain, ctrl;
};
constexpr navigation_key navigation_keys[] = {
    {SDLK_HOME, SDLK_KP_7, 71, 119},   {SDLK_UP, SDLK_KP_8, 72, 141},
    {SDLK_PAGEUP, SDLK_KP_9, 73, 132}, {SDLK_LEFT, SDLK_KP_4, 75, 115},
    {SDLK_RIGHT, SDLK_KP_6, 77, 116},  {SDLK_END, SDLK_KP_1, 79, 117},
    {SDLK_DOWN, SDLK_KP_2, 80, 145},   {SDLK_PAGEDOWN, SDLK_KP_3, 81, 118},
    {SDLK_INSERT, SDLK_KP_0, 82, 146}, {SDLK_DELETE, SDLK_KP_PERIOD, 83, 147},
};

std::vector<uint8_t> extended(uint8_t scan_code) {
  return {0, scan_code};
}

// The letter a key stands for: the layout's, else the one at its place on a US keyboard.
int letter_of(const SDL_Keysym& key) {
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a;
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    return key.scancode - SDL_SCANCODE_A;
  }
  return -1;
}

// 0 to 9 for the digit keys of the main block, by layout or by place.
int digit_of(const SDL_Keysym& key) {
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return key.sym - SDLK_0;
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9) {
    return key.scancode - SDL_SCANCODE_1 + 1;
  }
  if (key.scancode == SDL_SCANCODE_0) return 0;
  return -1;
}

uint8_t function_code(const function_key_codes& codes, int offset, uint16_t mod) {
  const auto at = [offset](uint8_t first) { return static_cast<uint8_t>(first + offset); };
  if ((mod & KMOD_ALT) != 0) return at(codes.alt);
  if ((mod & KMOD_CTRL) != 0) return at(codes.ctrl);
  if ((mod & KMOD_SHIFT) != 0) return at(codes.shift);
  return at(codes.plain);
}

std::vector<uint8_t> alt_codes(const SDL_Keysym& key) {
  const int letter = letter_of(key);
  if (letter >= 0) return extended(letter_scan_codes[letter]);
  const int digit = digit_of(key);
  if (digit >= 0) {
    return extended(static_cast<uint8_t>(alt_digit_first + (digit == 0 ? 9 : digit - 1)));
  }
  if (key.sym == SDLK_MINUS) return extended(alt_minus);
  if (key.sym == SDLK_EQUALS) return extended(alt_equals);
  return {};
}

std::vector<uint8_t> codes_of(const SDL_Keysym& key) {
  const uint16_t mod = key.mod;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;

  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {ctrl ? ctrl_enter : key_enter};
    case SDLK_ESCAPE:
      return {key_escape};
    case SDLK_BACKSPACE:
      return {ctrl ? ctrl_backspace : key_backspace};
    case SDLK_TAB:
      return shift ? extended(shift_tab) : std::vector<uint8_t>{key_tab};
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    return extended(function_code(f1_to_f10_first, key.sym - SDLK_F1, mod));
  }
  if (key.sym == SDLK_F11) return extended(function_code(f11, 0, mod));
  if (key.sym == SDLK_F12) return extended(function_code(f12, 0, mod));

  // Shift turns the keypad the other way, as it does on a PC.
  const bool keypad_navigates = ((mod & KMOD_NUM) != 0) == shift;
  for (const navigation_key& n : navigation_keys) {
    if (key.sym == n.key || (key.sym == n.keypad && keypad_navigates)) {
      return extended(ctrl ? n.ctrl : n.plain);
    }
  }

  if (ctrl && !alt) {
    const int letter = letter_of(key);
    if (letter >= 0) return {static_cast<uint8_t>(letter + 1)};
  }
  if (alt && !ctrl) return alt_codes(key);
  return {};
}

// Decodes one UTF-8 character, moving text past it; malformed bytes give U+FFFD.
char32_t next_code_point(const char*& text) {
  constexpr char32_t malformed = 0xFFFD;
  const auto lead = static_cast<unsigned char>(*text++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return malformed;
  char32_t value = lead & (0x3Fu >> extra);
  for (; extra > 0; --extra) {
    const auto next = static_cast<unsigned char>(*text);
    if ((next & 0xC0) != 0x80) return malformed;
    value = value << 6 | (next & 0x3Fu);
    ++text;
  }
  return value;
}

}  // namespace

std::vector<uint8_t> map_key_down(keyboard_state& state, const SDL_Keysym& key) {
  std::vector<uint8_t> codes = codes_of(key);
  state.swallow_text = !codes.empty() || ((key.mod & KMOD_ALT) != 0 && letter_of(key) >= 0);
  return codes;
}

std::vector<uint8_t> map_text_input(keyboard_state& state, const char* utf8) {
  if (state.swallow_text) {
    state.swallow_text = false;
    return {};
  }
  std::vector<uint8_t> codes;
  for (const char* c = utf8; *c != '\0';) {
    const int character = unicode_to_cp437(next_code_point(c));
    if (character >= 0) codes.push_back(static_cast<uint8_t>(character));
  }
  return codes;
}

bool is_fullscreen_toggle(const SDL_Keysym& key) {
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0 &&
         (key.mod & KMOD_CTRL) == 0;
}

}  // namespace pc
