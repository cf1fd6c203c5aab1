// A calendar clock that a test sets back or forward in the program under test, with no kernel
// clock touched. Preloaded (LD_PRELOAD), it adds an offset to CLOCK_REALTIME wherever the
// program reads it: clock_gettime, gettimeofday and time.
//   SIGUSR1  moves the offset by CLOCK_SHIM_STEP_MS (default -3000): only the readings move, as
//            when nothing tells the program that the clock was set.
//   SIGUSR2  moves it the same way and also gives the program the system's word of a set clock:
//            its CLOCK_REALTIME timerfd becomes readable and the next read of it fails with
//            ECANCELED, as after a real clock_settime.
// An absolute deadline the program gives its CLOCK_REALTIME timerfd is on the clock it reads, so
// it is moved back onto the kernel's by the offset: a timer armed a year ahead of a clock set
// back further than that would otherwise expire at once, again and again.
// The signals are taken by a thread of the shim's own, blocked everywhere else, so that they
// interrupt none of the program's waits: the program learns of the move only as it would of a
// real one.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t ns_per_us = 1000;
constexpr int64_t ns_per_second = 1'000'000'000;
constexpr int64_t default_step_ms = -3000;

using clock_gettime_fn = int (*)(clockid_t, timespec*);
using timerfd_create_fn = int (*)(int, int);
using timerfd_settime_fn = int (*)(int, int, const itimerspec*, itimerspec*);
using read_fn = ssize_t (*)(int, void*, size_t);

std::atomic<int64_t> offset_ns{0};
std::atomic<int> watch_fd{-1};
std::atomic<bool> cancel_pending{false};
int64_t step_ns = default_step_ms * ns_per_ms;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

clock_gettime_fn real_clock_gettime() {
  static const auto f = real<clock_gettime_fn>("clock_gettime");
  return f;
}
timerfd_settime_fn real_timerfd_settime() {
  static const auto f = real<timerfd_settime_fn>("timerfd_settime");
  return f;
}
read_fn real_read() {
  static const auto f = real<read_fn>("read");
  return f;
}

int64_t shifted_realtime_ns() {
  timespec ts{};
  real_clock_gettime()(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * ns_per_second + ts.tv_nsec + offset_ns.load();
}

void move(int signal_number) {
  offset_ns += step_ns;
  const int fd = watch_fd.load();
  if (signal_number == SIGUSR2 && fd >= 0) {
    cancel_pending = true;
    itimerspec soon{};
    soon.it_value.tv_nsec = 1;
    real_timerfd_settime()(fd, 0, &soon, nullptr);
  }
}

sigset_t moving_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGUSR2);
  return set;
}

void* take_signals(void*) {
  const sigset_t set = moving_signals();
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) == 0) move(signal_number);
  }
}

// Runs before the program's main, so every thread it starts inherits the blocked signals.
__attribute__((constructor)) void set_up() {
  real_clock_gettime();
  real_timerfd_settime();
  real_read();
  if (const char* step = std::getenv("CLOCK_SHIM_STEP_MS")) {
    step_ns = std::strtoll(step, nullptr, 10) * ns_per_ms;
  }
  const sigset_t set = moving_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t taker;
  pthread_create(&taker, nullptr, take_signals, nullptr);
  pthread_detach(taker);
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t clock, timespec* ts) noexcept {
  if (clock != CLOCK_REALTIME && clock != CLOCK_REALTIME_COARSE) {
    return real_clock_gettime()(clock, ts);
  }
  const int64_t ns = shifted_realtime_ns();
  ts->tv_sec = static_cast<time_t>(ns / ns_per_second);
  ts->tv_nsec = static_cast<long>(ns % ns_per_second);
  return 0;
}

int gettimeofday(timeval* tv, void*) noexcept {
  const int64_t us = shifted_realtime_ns() / ns_per_us;
  tv->tv_sec = static_cast<time_t>(us / (ns_per_second / ns_per_us));
  tv->tv_usec = static_cast<suseconds_t>(us % (ns_per_second / ns_per_us));
  return 0;
}

time_t time(time_t* out) noexcept {
  const auto seconds = static_cast<time_t>(shifted_realtime_ns() / ns_per_second);
  if (out != nullptr) *out = seconds;
  return seconds;
}

int timerfd_create(int clock, int flags) noexcept {
  static const auto create = real<timerfd_create_fn>("timerfd_create");
  const int fd = create(clock, flags);
  if (fd >= 0 && clock == CLOCK_REALTIME) watch_fd = fd;
  return fd;
}

int timerfd_settime(int fd, int flags, const itimerspec* value, itimerspec* old) noexcept {
  if (fd < 0 || fd != watch_fd.load() || (flags & TFD_TIMER_ABSTIME) == 0 || value == nullptr ||
      (value->it_value.tv_sec == 0 && value->it_value.tv_nsec == 0)) {
    return real_timerfd_settime()(fd, flags, value, old);
  }
  const int64_t shifted_ns =
      int64_t{value->it_value.tv_sec} * ns_per_second + value->it_value.tv_nsec;
  const int64_t real_ns = std::max<int64_t>(shifted_ns - offset_ns.load(), 1);
  itimerspec moved = *value;
  moved.it_value.tv_sec = static_cast<time_t>(real_ns / ns_per_second);
  moved.it_value.tv_nsec = static_cast<long>(real_ns % ns_per_second);
  return real_timerfd_settime()(fd, flags, &moved, old);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (fd >= 0 && fd == watch_fd.load() && cancel_pending.exchange(false)) {
    uint64_t expirations = 0;
    real_read()(fd, &expirations, sizeof expirations);
    errno = ECANCELED;
    return -1;
  }
  return real_read()(fd, buffer, count);
}
}
