// The PC's character set (code page 437) in Unicode, both ways: what a text cell's byte looks
// like on a Unicode terminal, and which byte a typed character stands for.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// The character the PC shows for a cell byte; 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The byte for a typed character, or -1 when the PC has no such character. Control characters
// are not typed characters and give -1.
int unicode_to_cp437(char32_t code_point);

// Typed text arrives as UTF-8: the first character of text, which is moved past it. Malformed
// bytes give U+FFFD, one byte at a time; empty text gives U+FFFD too.
constexpr char32_t malformed_utf8 = 0xFFFD;
char32_t next_code_point(std::string_view& text);

}  // namespace pc
