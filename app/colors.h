// The 16 colour numbers of the graphics palette by name, and the countdown screen's background,
// in which a text is erased by drawing it again.
#pragma once

#include <cstdint>

namespace colors {

constexpr int16_t black = 0;
constexpr int16_t blue = 1;
constexpr int16_t green = 2;
constexpr int16_t cyan = 3;
constexpr int16_t red = 4;
constexpr int16_t magenta = 5;
constexpr int16_t brown = 6;
constexpr int16_t light_gray = 7;
constexpr int16_t dark_gray = 8;
constexpr int16_t light_blue = 9;
constexpr int16_t light_green = 10;
constexpr int16_t light_cyan = 11;
constexpr int16_t light_red = 12;
constexpr int16_t light_magenta = 13;
constexpr int16_t yellow = 14;
constexpr int16_t white = 15;

}  // namespace colors

constexpr int16_t countdown_background = colors::white;
constexpr int16_t erase_color = countdown_background;
