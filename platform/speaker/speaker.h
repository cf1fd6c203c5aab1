// The PC speaker as a square wave through SDL audio, for any presenter: it needs only SDL's
// audio subsystem, not its video.
//
// The wave follows each change at once, keeps its phase across a change of frequency, and fades
// in and out over a few milliseconds so that starting and stopping never click. While silent the
// audio device is paused, and after a second of silence it is closed (SDL wakes a paused device
// for every buffer); the next tone opens it again within a few milliseconds. Without an audio
// device every call is silence and nothing waits. Safe to call from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// False when there is no audio device: silence from then on.
bool speaker_open();
// The speaker's frequency in hertz; 0 is silence. Below 19 Hz (but not 0) nothing changes.
void speaker_set(uint16_t hz);
// Fades out, then closes the device for good.
void speaker_close();

// The generator itself, apart from the device.
struct square_wave {
  uint32_t sample_rate = 0;
  uint16_t hz = 0;           // asked for; 0 is silence
  uint16_t sounding_hz = 0;  // being played, kept while the wave fades out
  uint32_t phase = 0;        // position in the period, in units of 2^-32 periods
  uint32_t level = 0;        // the fade, from 0 (silent) to fade_samples (full)
};

constexpr int16_t square_wave_amplitude = 6000;  // about a fifth of full scale
constexpr uint32_t square_wave_fade_ms = 2;

square_wave make_square_wave(uint32_t sample_rate);
void square_wave_set(square_wave& wave, uint16_t hz);
void square_wave_fill(square_wave& wave, int16_t* samples, size_t count);
// Nothing asked for and the fade-out over.
bool square_wave_silent(const square_wave& wave);

}  // namespace pc
