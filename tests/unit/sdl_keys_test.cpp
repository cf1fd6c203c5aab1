/*
 * Checks how SDL key presses and text events become the byte codes a PC program reads from its
 * keyboard. A table pairs short event sequences with the codes expected, and codes_for feeds each
 * sequence through one keyboard state, which links a press to the text that follows it, and then
 * settles what is still waiting. Ordinary characters come from the text event, while control keys
 * and two-code keys come from the press, which may also have to swallow its own text. Two further
 * tests cover the key that belongs to the window and the conversion of characters to the PC set.
 */
#include "sdl_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "cp437.h"

namespace {

// One SDL event as a desktop sends it: a key press, or the text that follows it.
struct sdl_input {
  // Chooses which fields count: text alone for a text event, the other three for a press.
  bool is_text;
  // What the layout puts on the key, while scancode is the key's place on the board; the French,
  // German and Cyrillic rows set the two apart.
  SDL_Keycode sym;
  SDL_Scancode scancode;
  uint16_t mod;
  // UTF-8, and null for a press. The bytes C3 A9 are U+00E9, which is byte 130 in the PC set.
  const char* text;
};

// Sends no text of its own, so a row that needs the character as well must list typed() after it.
sdl_input press(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
  return {false, sym, scancode, mod, nullptr};
}
sdl_input typed(const char* text) {
  return {true, 0, SDL_SCANCODE_UNKNOWN, 0, text};
}

// One row of the table. A two-code key is written as 0 followed by its second code, so {0, 59} is
// one key, while {'o', 'k'} is two.
struct key_case {
  const char* name;
  std::vector<sdl_input> events;
  // Empty when the events must give nothing, as for a modifier alone or a character the PC set
  // lacks.
  std::vector<uint8_t> codes;
};

// The codes a sequence of events that arrive together puts into the key queue, in order.
std::vector<uint8_t> codes_for(const std::vector<sdl_input>& events) {
  // Lives for the whole sequence, since a press decides what becomes of the text after it: Alt+X
  // gives {0, 45} and its "x" must then vanish. A new state for each call keeps one row from
  // affecting the next.
  pc::keyboard_state state;
  std::vector<uint8_t> codes;
  for (const sdl_input& e : events) {
    std::vector<uint8_t> got;
    if (e.is_text) {
      got = pc::map_text_input(state, e.text);
    } else {
      // Zeroed first, so the fields a row does not give have a fixed value.
      SDL_Keysym key = {};
      key.sym = e.sym;
      key.scancode = e.scancode;
      key.mod = e.mod;
      got = pc::map_key_down(state, key);
    }
    // Codes are appended as they come, so a row checks their order across events too: F1 and then
    // "c" must give 0, 59, 'c'.
    codes.insert(codes.end(), got.begin(), got.end());
  }
  // A right Alt press can be left waiting, because only its text tells AltGr from Alt. Settling at
  // the end of the batch lets a press whose text never came still give its codes, as right Alt+,
  // gives {0, 51}. Without this step such codes would be missing from the result.
  const std::vector<uint8_t> settled = pc::settle_key_press(state);
  codes.insert(codes.end(), settled.begin(), settled.end());
  return codes;
}

// Num Lock is part of the modifier state. Keypad 8 gives {0, 72} from the press without it, and
// '8' from the text with it; adding Shift turns the key back into the cursor key.
constexpr uint16_t num = KMOD_NUM;

// With Alt, a Latin letter counts by what the layout gives: the key in the Q position that types
// "a" on a French layout gives A's code, 30. Where the layout gives no Latin letter or digit, the
// position decides: a Cyrillic letter in the A position also gives 30, and "&" in the 1 position
// gives 120. Right Alt+Q waits for its text: "q" makes it Alt+Q, {0, 16}, but "@" makes it AltGr
// and only '@' comes out. Ctrl with a letter gives its place in the alphabet, from 1 for A to 26
// for Z.
const key_case key_cases[] = {
    // Printable characters come once, from the text.
    {"letter", {press(SDLK_a, SDL_SCANCODE_A), typed("a")}, {'a'}},
    {"shifted letter", {press(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), typed("A")}, {'A'}},
    {"digit", {press(SDLK_1, SDL_SCANCODE_1), typed("1")}, {'1'}},
    {"layout's character", {press(SDLK_2, SDL_SCANCODE_2, KMOD_RSHIFT), typed("\"")}, {'"'}},
    {"accented letter in the PC's set", {typed("\xC3\xA9")}, {130}},
    {"character the PC lacks", {typed("\xE2\x82\xAC")}, {}},
    {"several characters at once", {typed("ok")}, {'o', 'k'}},
    // Control keys.
    {"Enter", {press(SDLK_RETURN, SDL_SCANCODE_RETURN)}, {13}},
    {"keypad Enter", {press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, num)}, {13}},
    {"ESC", {press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, {27}},
    {"Backspace", {press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)}, {8}},
    {"Tab", {press(SDLK_TAB, SDL_SCANCODE_TAB)}, {9}},
    {"Shift+Tab", {press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT)}, {0, 15}},
    {"Ctrl+A", {press(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL)}, {1}},
    {"Ctrl+C", {press(SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL)}, {3}},
    {"Ctrl+Z", {press(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL)}, {26}},
    {"Ctrl+Shift+D", {press(SDLK_d, SDL_SCANCODE_D, KMOD_LCTRL | KMOD_LSHIFT)}, {4}},
    // Two-code keys.
    {"F1", {press(SDLK_F1, SDL_SCANCODE_F1)}, {0, 59}},
    {"F10", {press(SDLK_F10, SDL_SCANCODE_F10)}, {0, 68}},
    {"F11", {press(SDLK_F11, SDL_SCANCODE_F11)}, {0, 133}},
    {"F12", {press(SDLK_F12, SDL_SCANCODE_F12)}, {0, 134}},
    {"Shift+F1", {press(SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT)}, {0, 84}},
    {"Ctrl+F12", {press(SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL)}, {0, 138}},
    {"Alt+F4", {press(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)}, {0, 107}},
    {"Up", {press(SDLK_UP, SDL_SCANCODE_UP)}, {0, 72}},
    {"Down", {press(SDLK_DOWN, SDL_SCANCODE_DOWN)}, {0, 80}},
    {"Left", {press(SDLK_LEFT, SDL_SCANCODE_LEFT)}, {0, 75}},
    {"Right", {press(SDLK_RIGHT, SDL_SCANCODE_RIGHT)}, {0, 77}},
    {"Home", {press(SDLK_HOME, SDL_SCANCODE_HOME)}, {0, 71}},
    {"End", {press(SDLK_END, SDL_SCANCODE_END)}, {0, 79}},
    {"PgUp", {press(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP)}, {0, 73}},
    {"PgDn", {press(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN)}, {0, 81}},
    {"Ins", {press(SDLK_INSERT, SDL_SCANCODE_INSERT)}, {0, 82}},
    {"Del", {press(SDLK_DELETE, SDL_SCANCODE_DELETE)}, {0, 83}},
    // Ctrl and Alt with the cursor and editing keys.
    {"Ctrl+Left", {press(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL)}, {0, 115}},
    {"Ctrl+Right", {press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LCTRL)}, {0, 116}},
    {"Ctrl+Up", {press(SDLK_UP, SDL_SCANCODE_UP, KMOD_RCTRL)}, {0, 141}},
    {"Ctrl+Down", {press(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LCTRL)}, {0, 145}},
    {"Alt+Up", {press(SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT)}, {0, 152}},
    {"Alt+Down", {press(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LALT)}, {0, 160}},
    {"Alt+Left", {press(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT)}, {0, 155}},
    {"Alt+Right", {press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_RALT)}, {0, 157}},
    {"Alt+Home", {press(SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LALT)}, {0, 151}},
    {"Alt+End", {press(SDLK_END, SDL_SCANCODE_END, KMOD_LALT)}, {0, 159}},
    {"Alt+PgUp", {press(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LALT)}, {0, 153}},
    {"Alt+PgDn", {press(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LALT)}, {0, 161}},
    {"Alt+Ins", {press(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LALT)}, {0, 162}},
    {"Alt+Del", {press(SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_LALT)}, {0, 163}},
    {"Ctrl+Home", {press(SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL)}, {0, 119}},
    // Ctrl with punctuation gives the control codes above 26; the rest of it gives nothing.
    {"Ctrl+[ is ESC", {press(SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL)}, {27}},
    {"Ctrl+\\", {press(SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL)}, {28}},
    {"Ctrl+]", {press(SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL)}, {29}},
    {"Ctrl+6", {press(SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL)}, {30}},
    {"Ctrl+-", {press(SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LCTRL)}, {31}},
    {"Ctrl+2", {press(SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL)}, {0, 3}},
    {"Ctrl+; with its text",
     {press(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LCTRL), typed(";")},
     {}},
    {"Ctrl+1", {press(SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL)}, {}},
    {"Ctrl+Enter", {press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL)}, {10}},
    {"Ctrl+Backspace", {press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL)}, {127}},
    {"Ctrl+Tab", {press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL)}, {0, 148}},
    {"Ctrl+Ü on a German layout, the place of [",
     {press(0xFC, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL)},
     {27}},
    // Alt with the other keys of the main block.
    {"Alt+Backspace", {press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT)}, {0, 14}},
    {"Alt+Tab", {press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT)}, {0, 165}},
    {"Alt+Esc", {press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT)}, {0, 1}},
    {"Alt+, with its text",
     {press(SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LALT), typed(",")},
     {0, 51}},
    {"Alt+.", {press(SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LALT), typed(".")}, {0, 52}},
    {"Alt+/", {press(SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LALT), typed("/")}, {0, 53}},
    {"Alt+;", {press(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LALT), typed(";")}, {0, 39}},
    {"Alt+'", {press(SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_LALT), typed("'")}, {0, 40}},
    {"Alt+`", {press(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KMOD_LALT), typed("`")}, {0, 41}},
    {"Alt+[", {press(SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LALT), typed("[")}, {0, 26}},
    {"Alt+]", {press(SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LALT)}, {0, 27}},
    {"Alt+\\", {press(SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LALT)}, {0, 43}},
    {"Alt+-", {press(SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT), typed("-")}, {0, 130}},
    {"Alt+=", {press(SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT), typed("=")}, {0, 131}},
    // The keypad moves the cursor with Num Lock off, and types digits with it on.
    {"keypad 8, Num Lock off", {press(SDLK_KP_8, SDL_SCANCODE_KP_8)}, {0, 72}},
    {"keypad 7, Num Lock off", {press(SDLK_KP_7, SDL_SCANCODE_KP_7)}, {0, 71}},
    {"keypad 3, Num Lock off", {press(SDLK_KP_3, SDL_SCANCODE_KP_3)}, {0, 81}},
    {"keypad 0, Num Lock off", {press(SDLK_KP_0, SDL_SCANCODE_KP_0)}, {0, 82}},
    {"keypad point, Num Lock off", {press(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD)}, {0, 83}},
    {"keypad 8, Num Lock on", {press(SDLK_KP_8, SDL_SCANCODE_KP_8, num), typed("8")}, {'8'}},
    {"keypad 8, Num Lock on, Shift",
     {press(SDLK_KP_8, SDL_SCANCODE_KP_8, num | KMOD_LSHIFT)},
     {0, 72}},
    // Alt with a letter or digit gives its scan code and never the character as well.
    {"Alt+X", {press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), typed("x")}, {0, 45}},
    {"Alt+Shift+M", {press(SDLK_m, SDL_SCANCODE_M, KMOD_LALT | KMOD_LSHIFT), typed("M")}, {0, 50}},
    {"Alt+1", {press(SDLK_1, SDL_SCANCODE_1, KMOD_LALT), typed("1")}, {0, 120}},
    {"Alt+0", {press(SDLK_0, SDL_SCANCODE_0, KMOD_LALT), typed("0")}, {0, 129}},
    {"Alt+A on a French layout", {press(SDLK_a, SDL_SCANCODE_Q, KMOD_LALT), typed("a")}, {0, 30}},
    {"Alt+digit key on a French layout",
     {press(SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_LALT), typed("&")},
     {0, 120}},
    {"Alt+letter key on a Cyrillic layout",
     {press(0x0444, SDL_SCANCODE_A, KMOD_LALT), typed("\xD1\x84")},
     {0, 30}},
    // AltGr types the layout's character; SDL gives it as right Alt, and only the text tells.
    {"AltGr as the layout's modifier",
     {press(SDLK_q, SDL_SCANCODE_Q, KMOD_MODE), typed("@")},
     {'@'}},
    {"AltGr+Q on a German layout", {press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), typed("@")}, {'@'}},
    {"AltGr+8 on a German layout", {press(SDLK_8, SDL_SCANCODE_8, KMOD_RALT), typed("[")}, {'['}},
    {"AltGr+E on a German layout, a character the PC lacks",
     {press(SDLK_e, SDL_SCANCODE_E, KMOD_RALT), typed("\xE2\x82\xAC")},
     {}},
    {"right Alt+Q typing q", {press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), typed("q")}, {0, 16}},
    {"right Alt+Shift+1 typing !",
     {press(SDLK_1, SDL_SCANCODE_1, KMOD_RALT | KMOD_LSHIFT), typed("!")},
     {0, 120}},
    {"right Alt+, without text", {press(SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_RALT)}, {0, 51}},
    {"right Alt+Q without text, then b",
     {press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), press(SDLK_b, SDL_SCANCODE_B), typed("b")},
     {0, 16, 'b'}},
    {"right Alt+F1", {press(SDLK_F1, SDL_SCANCODE_F1, KMOD_RALT)}, {0, 104}},
    // What a press swallows is only its own text.
    {"Alt+X without text, then b",
     {press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), press(SDLK_b, SDL_SCANCODE_B), typed("b")},
     {0, 45, 'b'}},
    {"F1 then text",
     {press(SDLK_F1, SDL_SCANCODE_F1), press(SDLK_c, SDL_SCANCODE_C), typed("c")},
     {0, 59, 'c'}},
    // A held key repeats: SDL sends the press again, and its text.
    {"held Up", {press(SDLK_UP, SDL_SCANCODE_UP), press(SDLK_UP, SDL_SCANCODE_UP)}, {0, 72, 0, 72}},
    {"held letter",
     {press(SDLK_z, SDL_SCANCODE_Z), typed("z"), press(SDLK_z, SDL_SCANCODE_Z), typed("z")},
     {'z', 'z'}},
    {"held Alt+X",
     {press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), typed("x"),
      press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), typed("x")},
     {0, 45, 0, 45}},
    // Modifier keys alone give nothing.
    {"Shift alone", {press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT)}, {}},
    {"Alt alone", {press(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT)}, {}},
};

// Runs the rows one by one, each from a fresh keyboard state, so their order in the table does not
// matter and a new row can go anywhere.
TEST(SdlKeys, EventsGiveThePcCodes) {
  for (const key_case& c : key_cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name tells
    // which row it was.
    EXPECT_EQ(codes_for(c.events), c.codes) << c.name;
  }
}

// Alt+Enter switches full screen, so it is asked about apart from the table, which has no row for
// it. The answer needs both halves: either Enter key, and Alt held.
TEST(SdlKeys, AltEnterIsTheWindowsOwn) {
  // The scancode stays zero throughout, so the answer has to come from sym and mod.
  SDL_Keysym key = {};
  key.sym = SDLK_RETURN;
  key.mod = KMOD_LALT;
  EXPECT_TRUE(pc::is_fullscreen_toggle(key));
  // The same key structure is reused and only the fields named change, so Alt is still held here.
  key.sym = SDLK_KP_ENTER;
  EXPECT_TRUE(pc::is_fullscreen_toggle(key));
  // The keypad Enter stays in sym, which shows that Enter without Alt is an ordinary key.
  key.mod = KMOD_NONE;
  EXPECT_FALSE(pc::is_fullscreen_toggle(key));
  // The opposite half: Alt is held again, but with a letter.
  key.sym = SDLK_x;
  key.mod = KMOD_LALT;
  EXPECT_FALSE(pc::is_fullscreen_toggle(key));
}

// The result is the PC byte, or -1 for a character that cannot be typed as one. Plain ASCII keeps
// its value, and the accented letters and signs checked here land in the upper half, from 128 on.
TEST(SdlKeys, TypedCharactersStandAsTheirPcByte) {
  EXPECT_EQ(pc::unicode_to_cp437(U'A'), 'A');
  EXPECT_EQ(pc::unicode_to_cp437(U'~'), '~');
  // The first byte of the upper half, so a table that starts one place off fails here.
  EXPECT_EQ(pc::unicode_to_cp437(U'\u00C7'), 128);  // Ç
  EXPECT_EQ(pc::unicode_to_cp437(U'\u00FC'), 129);  // ü
  EXPECT_EQ(pc::unicode_to_cp437(U'\u00B2'), 253);  // ²
  EXPECT_EQ(pc::unicode_to_cp437(U'\u263A'), -1);   // the face shown for byte 1 is not typed
  // Control characters are refused as text because their keys give the codes: Tab gives 9 from its
  // press, and accepting it here too could enter it twice.
  EXPECT_EQ(pc::unicode_to_cp437(U'\t'), -1);
  // 127 is refused in the same way, though it lies just above '~', the last printable ASCII
  // character; as a code it comes from Ctrl+Backspace.
  EXPECT_EQ(pc::unicode_to_cp437(U'\x7F'), -1);
}

}  // namespace
