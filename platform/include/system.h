// Clock, random numbers, number conversion, speaker, waits and process exit of the program's PC.
//
// time() is the calendar time in whole seconds as a signed 32-bit count: the low 32 bits of the
// system's, so it wraps past January 2038 instead of stopping. rand() is the generator the C
// standard gives as its example. Waits keep the picture shown and the keys queued.
#pragma once

#include <cstdint>

namespace pc {

int32_t time(int32_t* timer = nullptr);

void srand(uint16_t seed);
constexpr int16_t rand_max = 32767;
int16_t rand();  // 0 to rand_max

// Skips white space, one optional sign, then decimal digits up to the first other character; no
// digits give 0. Defined for every input: a value past 32 bits wraps as two's complement.
int32_t atol(const char* text);

// The speaker at hz until nosound(); below 19 Hz no effect.
void sound(uint16_t hz);
void nosound();
constexpr uint16_t lowest_sound_hz = 19;

void delay(uint16_t milliseconds);
void sleep(uint16_t seconds);

// Flushes the standard streams, silences the speaker, closes the output and ends the process.
[[noreturn]] void exit(int code);

}  // namespace pc
