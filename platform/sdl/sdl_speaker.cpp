#include "sdl_speaker.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "system.h"

namespace pc {

namespace {

constexpr int preferred_sample_rate = 48000;
constexpr uint16_t buffer_samples = 256;  // about 5 ms: a change is heard that soon
constexpr uint32_t ms_per_second = 1000;
constexpr uint32_t half_period = 1u << 31;
constexpr int closing_wait_limit_ms = 100;
constexpr char audio_driver_variable[] = "SDL_AUDIODRIVER";
constexpr char sound_card_directory[] = "/dev/snd";

SDL_AudioDeviceID device = 0;
square_wave wave;

uint32_t fade_samples(const square_wave& w) {
  const uint32_t samples = w.sample_rate * square_wave_fade_ms / ms_per_second;
  return samples > 0 ? samples : 1;
}

void fill_device_buffer(void*, Uint8* stream, int length) {
  square_wave_fill(wave, reinterpret_cast<int16_t*>(stream),
                   static_cast<size_t>(length) / sizeof(int16_t));
  // SDL's device lock is recursive, so the callback may pause its own device; the buffer just
  // filled, with the end of the fade, is still played.
  if (square_wave_silent(wave)) SDL_PauseAudioDevice(device, 1);
}

bool open_device(const char* driver) {
  if (driver != nullptr) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted = {};
  wanted.freq = preferred_sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = buffer_samples;
  wanted.callback = fill_device_buffer;
  SDL_AudioSpec got = {};
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    // Quitting the subsystem also stops the threads some drivers keep for hot-plugging.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  wave = make_square_wave(static_cast<uint32_t>(got.freq));
  return true;
}

}  // namespace

square_wave make_square_wave(uint32_t sample_rate) {
  square_wave w;
  w.sample_rate = sample_rate;
  return w;
}

void square_wave_set(square_wave& w, uint16_t hz) {
  if (hz != 0 && hz < lowest_sound_hz) return;
  w.hz = hz;
}

void square_wave_fill(square_wave& w, int16_t* samples, size_t count) {
  const uint32_t full = fade_samples(w);
  if (w.hz != 0) w.sounding_hz = w.hz;
  const auto step = static_cast<uint32_t>((uint64_t{w.sounding_hz} << 32) / w.sample_rate);
  for (size_t i = 0; i < count; ++i) {
    if (w.hz != 0 && w.level < full) ++w.level;
    if (w.hz == 0 && w.level > 0) --w.level;
    if (w.level == 0 && w.hz == 0) {
      samples[i] = 0;
      continue;
    }
    const int32_t sign = w.phase < half_period ? 1 : -1;
    samples[i] = static_cast<int16_t>(sign * square_wave_amplitude * static_cast<int32_t>(w.level) /
                                      static_cast<int32_t>(full));
    w.phase += step;
  }
  if (square_wave_silent(w)) {
    w.sounding_hz = 0;
    w.phase = 0;
  }
}

bool square_wave_silent(const square_wave& w) {
  return w.hz == 0 && w.level == 0;
}

bool sdl_speaker_open() {
  if (device != 0) return true;
  if (SDL_getenv(audio_driver_variable) != nullptr) return open_device(nullptr);
  // ALSA without a sound card fills standard error with complaints, so it is tried only where
  // there is one; the sound servers are tried first and fail quietly.
  for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
    if (std::strcmp(driver, "alsa") == 0 && access(sound_card_directory, F_OK) != 0) continue;
    if (open_device(driver)) return true;
  }
  return false;
}

void sdl_speaker_set(uint16_t hz) {
  if (device == 0) return;
  SDL_LockAudioDevice(device);
  square_wave_set(wave, hz);
  const bool silent = square_wave_silent(wave);
  SDL_UnlockAudioDevice(device);
  if (!silent) SDL_PauseAudioDevice(device, 0);
}

void sdl_speaker_close() {
  if (device == 0) return;
  sdl_speaker_set(0);
  for (int waited = 0;
       waited < closing_wait_limit_ms && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING;
       ++waited) {
    SDL_Delay(1);
  }
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pc
