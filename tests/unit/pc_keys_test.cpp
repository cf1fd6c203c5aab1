/*
 * Checks the key table in both directions and then the codes a key press turns into. A press is
 * built by name, wrapped in modifiers, and given to codes_for_key, which answers with code bytes
 * and whether the key types its text instead.
 */
#include "pc_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Every key of the table is found again by its place, its USB usage and its name, so no row
// shadows another.
TEST(PcKeys, EachKeyIsFoundByItsPlaceUsageAndName) {
  std::set<pc::key_place> places;
  for (const pc::pc_key& key : pc::key_table::rows) {
    EXPECT_TRUE(places.insert(key.place).second) << static_cast<int>(key.place);
    // Comparing addresses shows that the lookup returns this very row and not an equal one.
    EXPECT_EQ(pc::find_key(key.place), &key);
    EXPECT_EQ(pc::key_at_usb_usage(key.usb_usage), key.place) << int{key.usb_usage};
    if (key.code_name != nullptr) {
      EXPECT_EQ(pc::key_named(key.code_name), key.place);
    }
  }
  // The number of numpad_divide serves as the expected count of rows, so a change to the places or
  // the table must keep the two equal.
  EXPECT_EQ(places.size(), static_cast<size_t>(pc::key_place::numpad_divide));
  EXPECT_EQ(pc::key_named("MetaLeft"), pc::key_place::none);
  EXPECT_EQ(pc::key_at_usb_usage(0xE0), pc::key_place::none);  // left Ctrl
}

struct press_case {
  const char* what;
  pc::key_press press;
  std::vector<uint8_t> codes;
  bool types_text;
};

// A name the table lacks gives the place none, and a layout_char of 0 means that no character is
// given.
pc::key_press named(const char* code, char32_t layout_char = 0) {
  pc::key_press p;
  p.place = pc::key_named(code);
  p.layout_char = layout_char;
  return p;
}
// The press is taken by value, so these helpers can be nested without changing the caller's press.
pc::key_press with_ctrl(pc::key_press p) {
  p.ctrl = true;
  return p;
}
pc::key_press with_alt(pc::key_press p) {
  p.alt = true;
  return p;
}
pc::key_press with_num_lock(pc::key_press p) {
  p.num_lock = true;
  return p;
}

// A press described as a browser's KeyboardEvent gives it: code, key and modifiers.
TEST(PcKeys, PressesByNameGiveThePcCodes) {
  // A leading 0 marks a two-byte code: Alt+A is {0, 30} wherever the layout puts A. Empty codes
  // with types_text false mean that the press gives nothing.
  const press_case cases[] = {
      {"a letter types", named("KeyA", 'a'), {}, true},
      {"Ctrl+[", with_ctrl(named("BracketLeft", '[')), {27}, false},
      {"Alt+A where the layout puts A on Q", with_alt(named("KeyQ", 'a')), {0, 30}, false},
      {"Alt+M on the place of ;", with_alt(named("Semicolon", 'm')), {0, 50}, false},
      {"Ctrl+Ü on the place of [", with_ctrl(named("BracketLeft", U'\u00FC')), {27}, false},
      {"keypad 8, Num Lock on", with_num_lock(named("Numpad8", '8')), {}, true},
      {"keypad 8, Num Lock off", named("Numpad8"), {0, 72}, false},
      {"Ctrl+keypad 8, Num Lock on",
       with_ctrl(with_num_lock(named("Numpad8", '8'))),
       {0, 141},
       false},
      {"keypad /", with_alt(named("NumpadDivide", '/')), {0, 164}, false},
      {"Alt on a key the PC lacks", with_alt(named("IntlBackslash", '<')), {}, false},
      {"an unknown key types its text", named("Lang1"), {}, true},
      {"Ctrl on an unknown key", with_ctrl(named("Lang1")), {}, false},
  };
  for (const press_case& c : cases) {
    const pc::key_codes got = pc::codes_for_key(c.press);
    // Only the first count entries of code are meaningful.
    EXPECT_EQ(std::vector<uint8_t>(got.code, got.code + got.count), c.codes) << c.what;
    EXPECT_EQ(got.types_text, c.types_text) << c.what;
  }
}

}  // namespace
