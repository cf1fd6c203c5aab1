// A chatty library in the program under test. Preloaded (LD_PRELOAD), a thread of its own waits
// until the program holds its standard error (a pipe in place of the terminal), then writes
// STDERR_FLOOD_BYTES (default 1,000,000) to it in writes of 1,000 bytes, each ten numbered lines,
// as fast as it can. It then writes to the file STDERR_FLOOD_REPORT one line: "writes N failed F
// slowest_ms S", the writes made, those that failed or were cut short, and the longest one took.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t write_size = 1000;
constexpr size_t lines_per_write = 10;
constexpr size_t line_size = write_size / lines_per_write;
constexpr long default_bytes = 1'000'000;
constexpr int most_waits = 3000;  // for standard error to become a pipe, 10 ms each
constexpr long wait_step_ns = 10'000'000;
constexpr int64_t ns_per_ms = 1'000'000;
constexpr int64_t ns_per_second = 1'000'000'000;

int64_t steady_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * ns_per_second + ts.tv_nsec;
}

bool stderr_is_pipe() {
  struct stat about {};
  return fstat(STDERR_FILENO, &about) == 0 && S_ISFIFO(about.st_mode);
}

void* flood(void*) {
  const timespec step = {0, wait_step_ns};
  for (int i = 0; i < most_waits && !stderr_is_pipe(); ++i) nanosleep(&step, nullptr);
  const char* asked = std::getenv("STDERR_FLOOD_BYTES");
  const long bytes = asked != nullptr ? std::strtol(asked, nullptr, 10) : default_bytes;
  const long writes = bytes / static_cast<long>(write_size);
  long failed = 0;
  int64_t slowest_ns = 0;
  char block[write_size + 1];
  for (long w = 1; w <= writes; ++w) {
    for (size_t line = 0; line < lines_per_write; ++line) {
      char* at = block + line * line_size;
      const int n = std::snprintf(at, line_size + 1, "write %04ld line %02zu ", w, line + 1);
      for (size_t i = static_cast<size_t>(n); i < line_size - 1; ++i) at[i] = '.';
      at[line_size - 1] = '\n';
    }
    const int64_t before = steady_ns();
    if (write(STDERR_FILENO, block, write_size) != static_cast<ssize_t>(write_size)) ++failed;
    const int64_t took = steady_ns() - before;
    if (took > slowest_ns) slowest_ns = took;
  }
  if (const char* report = std::getenv("STDERR_FLOOD_REPORT")) {
    if (FILE* out = std::fopen(report, "w")) {
      std::fprintf(out, "writes %ld failed %ld slowest_ms %lld\n", writes, failed,
                   static_cast<long long>(slowest_ns / ns_per_ms));
      std::fclose(out);
    }
  }
  return nullptr;
}

__attribute__((constructor)) void start_flood() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, flood, nullptr) == 0) pthread_detach(thread);
}

}  // namespace
