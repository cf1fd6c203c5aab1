#include "held_errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace pc {

namespace {

constexpr size_t read_chunk = 4096;

struct held {
  int saved_fd = -1;  // standard error as found
  int read_fd = -1;
  std::string kept;
  size_t dropped = 0;
};

held h;

void write_all(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

}  // namespace

bool hold_standard_error() {
  if (h.read_fd >= 0) return true;
  if (isatty(STDERR_FILENO) != 1) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  h.saved_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (h.saved_fd < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    if (h.saved_fd >= 0) close(h.saved_fd);
    h.saved_fd = -1;
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  close(ends[1]);
  h.read_fd = ends[0];
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer's report of a fault is written to the pipe just before the process dies: it is
  // handed on then, so that the test build's faults are not lost with it.
  __sanitizer_set_death_callback(release_standard_error);
#endif
  return true;
}

int held_errors_fd() {
  return h.read_fd;
}

void take_held_errors() {
  if (h.read_fd < 0) return;
  char bytes[read_chunk];
  for (;;) {
    const ssize_t n = read(h.read_fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const size_t room = held_errors_capacity - h.kept.size();
    const size_t taken = std::min(room, static_cast<size_t>(n));
    h.kept.append(bytes, taken);
    h.dropped += static_cast<size_t>(n) - taken;
  }
}

void release_standard_error() {
  if (h.read_fd < 0) return;
  take_held_errors();
  dup2(h.saved_fd, STDERR_FILENO);
  close(h.saved_fd);
  close(h.read_fd);
  h.saved_fd = h.read_fd = -1;
  if (h.dropped > 0) {
    if (!h.kept.empty() && h.kept.back() != '\n') h.kept += '\n';
    // Appended piece by piece: GCC 12 at -O2 warns falsely (restrict) on a literal + string.
    h.kept += '(';
    h.kept += std::to_string(h.dropped);
    h.kept += " more bytes of standard error were dropped)\n";
  }
  write_all(STDERR_FILENO, h.kept);
  h.kept.clear();
  h.dropped = 0;
}

}  // namespace pc
