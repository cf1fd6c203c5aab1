// The one way bytes reach the terminal past ncurses: the key reports, the queries, the images,
// the restore at a fatal signal and the standard error held meanwhile. A write goes on after a
// partial write and after a signal that interrupts it, and stops at the first error; the writes
// are safe in a signal handler. Also the one steady clock the terminal reads, the one the
// presenter's deadlines are on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// How long an ending waits for a terminal to take output before it gives up on writing to it.
constexpr int last_output_wait_ms = 500;

// Writes all of bytes to fd, as blocking as fd is; a descriptor that does not block is given up
// on once it has taken nothing for wait_ms. True when every byte went.
bool write_all(int fd, const char* bytes, size_t size, int wait_ms = 0);
bool write_all(int fd, std::string_view bytes, int wait_ms = 0);

// The same with fd made non-blocking for the write, for an ending that cannot wait on a terminal
// that has stopped reading: it is waited for at most wait_ms each time it takes nothing.
bool write_without_blocking(int fd, const char* bytes, size_t size, int wait_ms);

// Whether fd takes output within wait_ms.
bool takes_output_within(int fd, int wait_ms);

// Held around the output of the running program (a picture, a bell, the way back from a stop),
// ncurses' own included, since a write blocks for as long as the terminal does not read (a full
// pty, Scroll Lock): a termination signal meanwhile ends the program at once. Not held while the
// terminal is given back, which must be written however the program ends.
class terminal_output {
 public:
  terminal_output();
  ~terminal_output();
  terminal_output(const terminal_output&) = delete;
  terminal_output& operator=(const terminal_output&) = delete;
  // False when the program is about to end anyway: the output is not worth making.
  explicit operator bool() const { return going_; }

 private:
  bool going_;
};

// The steady clock, in nanoseconds and in milliseconds.
constexpr int64_t ns_per_ms = 1'000'000;
int64_t steady_ns();
int64_t steady_ms();

}  // namespace pc
