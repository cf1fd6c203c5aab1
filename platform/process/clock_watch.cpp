#include "clock_watch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace pc {

namespace {

// Far enough that the timer itself hardly ever expires; when it does, it is armed again.
constexpr time_t ahead_seconds = time_t{365} * 24 * 60 * 60;

void arm(int fd) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  itimerspec when{};
  when.it_value.tv_sec = now.tv_sec + ahead_seconds;
  timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

}  // namespace

int open_clock_watch() {
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd >= 0) arm(fd);
  return fd;
}

bool clock_was_set(int fd) {
  uint64_t expirations = 0;
  const ssize_t n = read(fd, &expirations, sizeof expirations);
  const bool set = n < 0 && errno == ECANCELED;
  if (set || n > 0) arm(fd);
  return set;
}

}  // namespace pc
