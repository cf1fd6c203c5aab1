#include "speaker.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

#include "system.h"

namespace pc {

namespace {

constexpr int preferred_sample_rate = 48000;
constexpr uint16_t buffer_samples = 256;  // about 5 ms: a change is heard that soon
constexpr uint32_t ms_per_second = 1000;
constexpr uint32_t half_period = 1u << 31;
constexpr int fade_wait_limit_ms = 100;
// SDL keeps waking a paused device's thread for every buffer (over a thousand times a second
// with PulseAudio), so after this much silence the device is closed; opening it again takes a
// few milliseconds. The program's own tones follow each other much sooner.
constexpr auto idle_close_delay = std::chrono::seconds(1);
constexpr char audio_driver_variable[] = "SDL_AUDIODRIVER";
constexpr char sound_card_directory[] = "/dev/snd";
// PipeWire's client library, installed without the daemon's configuration (as by SDL's own
// package), prints errors of its own when it cannot load that configuration; a running daemon
// has its socket in the runtime directory, or names another by this variable.
constexpr char pipewire_remote_variable[] = "PIPEWIRE_REMOTE";
constexpr char pipewire_socket[] = "/pipewire-0";

using steady = std::chrono::steady_clock;

bool pipewire_may_run() {
  if (SDL_getenv(pipewire_remote_variable) != nullptr) return true;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  const std::string socket = std::string(runtime) + pipewire_socket;
  return access(socket.c_str(), F_OK) == 0;
}

// Where a driver can have something to play to; the sound servers fail quietly, ALSA without a
// sound card and PipeWire's library without its daemon fill standard error with complaints.
bool worth_trying(const char* driver) {
  if (std::strcmp(driver, "alsa") == 0) return access(sound_card_directory, F_OK) == 0;
  if (std::strcmp(driver, "pipewire") == 0) return pipewire_may_run();
  return true;
}

// The device and its state; the callback uses only the wave (under SDL's device lock) and the
// device number.
struct speaker_state {
  std::mutex lock;
  std::condition_variable changed;
  bool available = false;        // a device was found when the speaker was opened
  const char* driver = nullptr;  // the audio driver that found it; nullptr: SDL's own choice
  std::atomic<SDL_AudioDeviceID> device = 0;  // 0 while closed
  bool quiet = true;
  steady::time_point quiet_since;
  bool stopping = false;
  SDL_Thread* closer = nullptr;
};

// Never destroyed: a library that ends the process from under us (Xlib, when the display is
// lost, calls exit) would otherwise destroy the lock and condition the closer thread waits on,
// and the process would hang in that destructor instead of ending.
speaker_state& speaker = *new speaker_state;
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
  if (square_wave_silent(wave)) SDL_PauseAudioDevice(speaker.device, 1);
}

// With speaker.lock held.
bool open_device() {
  if (speaker.driver != nullptr) SDL_SetHint(SDL_HINT_AUDIODRIVER, speaker.driver);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted = {};
  wanted.freq = preferred_sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = buffer_samples;
  wanted.callback = fill_device_buffer;
  SDL_AudioSpec got = {};
  const SDL_AudioDeviceID opened =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (opened == 0) {
    // Quitting the subsystem also stops the threads some drivers keep for hot-plugging.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  wave = make_square_wave(static_cast<uint32_t>(got.freq));
  speaker.device = opened;
  return true;
}

// With speaker.lock held.
void close_device() {
  if (speaker.device == 0) return;
  SDL_CloseAudioDevice(speaker.device);
  speaker.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Closing takes PulseAudio up to a couple of seconds, so it happens here, without the lock: a
// tone asked for meanwhile opens a device of its own at once.
int close_when_idle(void*) {
  std::unique_lock<std::mutex> held(speaker.lock);
  while (!speaker.stopping) {
    if (speaker.device != 0 && speaker.quiet) {
      const steady::time_point due = speaker.quiet_since + idle_close_delay;
      if (steady::now() < due) {
        speaker.changed.wait_until(held, due);
        continue;
      }
      const SDL_AudioDeviceID closing = speaker.device;
      speaker.device = 0;
      held.unlock();
      SDL_CloseAudioDevice(closing);
      held.lock();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      speaker.changed.wait(held);
    }
  }
  return 0;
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

bool speaker_open() {
  std::lock_guard<std::mutex> held(speaker.lock);
  if (speaker.available) return true;
  if (SDL_getenv(audio_driver_variable) != nullptr) {
    speaker.available = open_device();
  } else {
    // PulseAudio first, which PipeWire desktops serve too.
    for (const char* driver : {"pulseaudio", "pipewire", "alsa"}) {
      if (!worth_trying(driver)) continue;
      speaker.driver = driver;
      if (open_device()) break;
      speaker.driver = nullptr;
    }
    speaker.available = speaker.driver != nullptr;
  }
  // Found; it is opened again for the first tone.
  close_device();
  if (speaker.available) {
    speaker.stopping = false;
    speaker.closer = SDL_CreateThread(close_when_idle, "speaker", nullptr);
  }
  return speaker.available;
}

void speaker_set(uint16_t hz) {
  std::lock_guard<std::mutex> held(speaker.lock);
  if (!speaker.available || (hz != 0 && hz < lowest_sound_hz)) return;
  if (hz == 0) {
    if (speaker.device == 0 || speaker.quiet) return;
    SDL_LockAudioDevice(speaker.device);
    square_wave_set(wave, 0);
    SDL_UnlockAudioDevice(speaker.device);
    speaker.quiet = true;
    speaker.quiet_since = steady::now();
    speaker.changed.notify_all();
    return;
  }
  if (speaker.device == 0 && !open_device()) return;
  SDL_LockAudioDevice(speaker.device);
  square_wave_set(wave, hz);
  SDL_UnlockAudioDevice(speaker.device);
  SDL_PauseAudioDevice(speaker.device, 0);
  speaker.quiet = false;
}

void speaker_close() {
  speaker_set(0);
  {
    std::lock_guard<std::mutex> held(speaker.lock);
    if (!speaker.available) return;
  }
  // The fade-out plays before the device closes.
  for (int waited = 0; waited < fade_wait_limit_ms; ++waited) {
    const SDL_AudioDeviceID d = speaker.device;
    if (d == 0 || SDL_GetAudioDeviceStatus(d) != SDL_AUDIO_PLAYING) break;
    SDL_Delay(1);
  }
  {
    std::lock_guard<std::mutex> held(speaker.lock);
    speaker.stopping = true;
    speaker.changed.notify_all();
  }
  SDL_WaitThread(speaker.closer, nullptr);
  std::lock_guard<std::mutex> held(speaker.lock);
  speaker.closer = nullptr;
  close_device();
  speaker.available = false;
}

}  // namespace pc
