/*
 * Sends bytes through one loop, write_all, which the non-blocking form wraps and which polls a
 * full descriptor before trying again. A guard object brackets output with the termination code's
 * begin and end calls, and two functions read the steady clock.
 */
#include "terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "termination.h"

namespace pc {

bool write_all(int fd, const char* bytes, size_t size, int wait_ms) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // With wait_ms 0 a full descriptor ends the write at once; otherwise each wait starts afresh,
    // so the total may exceed wait_ms.
    if (n < 0 && errno == EAGAIN && wait_ms > 0 && takes_output_within(fd, wait_ms)) continue;
    return false;
  }
  return true;
}

bool write_all(int fd, std::string_view bytes, int wait_ms) {
  return write_all(fd, bytes.data(), bytes.size(), wait_ms);
}

bool write_without_blocking(int fd, const char* bytes, size_t size, int wait_ms) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const bool written = write_all(fd, bytes, size, wait_ms);
  // Descriptors that share the open file share these flags, so they go back even after a failed
  // write.
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  return written;
}

bool takes_output_within(int fd, int wait_ms) {
  pollfd out = {fd, POLLOUT, 0};
  // An error or hang-up alone also makes poll return above 0, hence the POLLOUT test.
  return poll(&out, 1, wait_ms) > 0 && (out.revents & POLLOUT) != 0;
}

terminal_output::terminal_output() : going_(begin_blocking_output()) {}

terminal_output::~terminal_output() {
  if (going_) end_blocking_output();
}

// The contract's steady clock is this one: deadlines it gives and the readings here compare.
int64_t steady_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t steady_ms() {
  return steady_ns() / ns_per_ms;
}

}  // namespace pc
