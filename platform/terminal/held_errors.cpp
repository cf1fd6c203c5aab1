#include "held_errors.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "terminal_output.h"

namespace pc {

namespace {

constexpr size_t read_chunk = 4096;
// The drain's own stack: it only reads into the kept bytes, whatever stack the program was given.
constexpr size_t drain_stack_size = size_t{256} * 1024;
// How long a release waits for the drain to finish the read it is in, and for a terminal that
// takes none of what is written.
constexpr int64_t drain_finish_wait_ns = 100'000'000;
constexpr int64_t drain_finish_step_ns = 1'000'000;
constexpr size_t most_count_digits = 20;  // of a 64-bit count
constexpr char dropped_before[] = "(";
constexpr char dropped_after[] = " more bytes of standard error were dropped)\n";

// Everything in plain static memory, for a release from a signal handler. The drain thread owns
// the kept bytes while it reads; a release takes them by setting stopping and waiting until the
// drain is not reading: each checks the other's flag after setting its own, so that they never
// hold the bytes both at once.
int saved_fd = -1;  // standard error as found
int read_fd = -1;
std::atomic<bool> holding{false};
std::atomic<bool> stopping{false};
std::atomic<bool> reading{false};
char kept[held_errors_capacity];
std::atomic<size_t> kept_length{0};
std::atomic<size_t> dropped{0};

// Reads what the pipe holds now, keeping what fits and counting the rest; false once the pipe is
// empty or its writers gone.
bool take_some() {
  char overflow[read_chunk];
  const size_t length = kept_length.load();
  const size_t room = held_errors_capacity - length;
  char* into = room > 0 ? kept + length : overflow;
  const ssize_t n = read(read_fd, into, room > 0 ? room : sizeof overflow);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  if (room > 0) {
    kept_length.store(length + static_cast<size_t>(n));
  } else {
    dropped.fetch_add(static_cast<size_t>(n));
  }
  return true;
}

void* drain(void*) {
  for (;;) {
    pollfd in = {read_fd, POLLIN, 0};
    if (poll(&in, 1, -1) < 0 && errno != EINTR) return nullptr;
    reading.store(true);
    if (stopping.load()) {
      reading.store(false);
      return nullptr;
    }
    while (!stopping.load() && take_some()) {
    }
    reading.store(false);
    if ((in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (in.revents & POLLIN) == 0) {
      return nullptr;
    }
  }
}

// Takes the kept bytes from the drain; a drain that does not let go in time is not waited for.
void stop_drain() {
  stopping.store(true);
  timespec step = {0, drain_finish_step_ns};
  for (int64_t waited = 0; reading.load() && waited < drain_finish_wait_ns;
       waited += drain_finish_step_ns) {
    nanosleep(&step, nullptr);
  }
}

// The count as decimal digits, without the C library's formatting (not safe in a handler).
size_t format_count(size_t count, char* out) {
  char digits[most_count_digits];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count > 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

void write_held(int fd) {
  const size_t length = kept_length.load();
  write_without_blocking(fd, kept, length, last_output_wait_ms);
  const size_t lost = dropped.load();
  if (lost == 0) return;
  char line[sizeof dropped_before + most_count_digits + sizeof dropped_after + 1];
  size_t at = 0;
  if (length > 0 && kept[length - 1] != '\n') line[at++] = '\n';
  std::memcpy(line + at, dropped_before, sizeof dropped_before - 1);
  at += sizeof dropped_before - 1;
  at += format_count(lost, line + at);
  std::memcpy(line + at, dropped_after, sizeof dropped_after - 1);
  at += sizeof dropped_after - 1;
  write_without_blocking(fd, line, at, last_output_wait_ms);
}

}  // namespace

bool hold_standard_error() {
  if (holding.load()) return true;
  if (isatty(STDERR_FILENO) != 1) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // Only the reading end is the program's own to make non-blocking: writers wait while the pipe
  // is full, as the drain empties it.
  const int read_flags = fcntl(ends[0], F_GETFL);
  saved_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  pthread_attr_t attributes;
  const bool attributes_made = pthread_attr_init(&attributes) == 0;
  bool started = false;
  if (read_flags >= 0 && fcntl(ends[0], F_SETFL, read_flags | O_NONBLOCK) == 0 && saved_fd >= 0 &&
      attributes_made && pthread_attr_setstacksize(&attributes, drain_stack_size) == 0 &&
      pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0) {
    read_fd = ends[0];
    kept_length.store(0);
    dropped.store(0);
    stopping.store(false);
    // The drain takes no signals: a handler that releases the held bytes then never runs in
    // the middle of the drain's own read.
    sigset_t all, found;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &found);
    pthread_t thread;
    started = pthread_create(&thread, &attributes, drain, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &found, nullptr);
  }
  if (attributes_made) pthread_attr_destroy(&attributes);
  if (!started || dup2(ends[1], STDERR_FILENO) < 0) {
    if (started) stop_drain();
    if (saved_fd >= 0) close(saved_fd);
    saved_fd = read_fd = -1;
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  close(ends[1]);
  holding.store(true);
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer's report of a fault is written to the pipe just before the process dies: it is
  // handed on then, so that the test build's faults are not lost with it.
  __sanitizer_set_death_callback(release_standard_error);
#endif
  return true;
}

void release_standard_error() {
  if (!holding.exchange(false)) return;
  const int saved_errno = errno;
  stop_drain();
  // Standard error back first: the pipe then has no writer left, and what it holds is all.
  dup2(saved_fd, STDERR_FILENO);
  close(saved_fd);
  saved_fd = -1;
  while (take_some()) {
  }
  close(read_fd);
  read_fd = -1;
  write_held(STDERR_FILENO);
  errno = saved_errno;
}

}  // namespace pc
