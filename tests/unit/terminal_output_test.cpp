#include "terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "presenter.h"

namespace {

// Far more than a pipe holds, so that the writer has to wait for its reader more than once.
constexpr size_t much_more_than_a_pipe = size_t{1} << 20;
constexpr size_t read_chunk = 4096;

struct pipe_ends {
  int read = -1, write = -1;
  pipe_ends() {
    int ends[2];
    if (pipe(ends) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~pipe_ends() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  void close_write() {
    close(write);
    write = -1;
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
};

std::string numbered_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Reads until the writer's end closes; before each read, what the test wants done meanwhile.
template <typename Meanwhile>
std::string read_all(int fd, Meanwhile meanwhile) {
  std::string got;
  char chunk[read_chunk];
  for (;;) {
    meanwhile();
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.append(chunk, static_cast<size_t>(n));
  }
}

void fill(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(read_chunk, 'x');
  while (write(fd, chunk.data(), chunk.size()) > 0) {
  }
  fcntl(fd, F_SETFL, flags);
}

void on_signal(int) {}

TEST(TerminalOutput, EveryByteGoesThroughPartialWritesAndInterruptingSignals) {
  // A handler without SA_RESTART: a write it interrupts comes back early, as on a terminal.
  struct sigaction interrupting = {}, found = {};
  interrupting.sa_handler = on_signal;
  sigemptyset(&interrupting.sa_mask);
  sigaction(SIGUSR2, &interrupting, &found);
  pipe_ends ends;
  ASSERT_GE(ends.read, 0);
  const std::string sent = numbered_bytes(much_more_than_a_pipe);
  const pthread_t writer = pthread_self();
  std::string got;
  std::thread reader([&] { got = read_all(ends.read, [&] { pthread_kill(writer, SIGUSR2); }); });
  const bool written = pc::write_all(ends.write, sent);
  ends.close_write();
  reader.join();
  sigaction(SIGUSR2, &found, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(got, sent);
}

TEST(TerminalOutput, WithoutBlockingAFullTerminalIsWaitedForOnlyAsAsked) {
  pipe_ends ends;
  ASSERT_GE(ends.read, 0);
  fill(ends.write);
  const std::string more = numbered_bytes(read_chunk);
  EXPECT_FALSE(pc::write_without_blocking(ends.write, more.data(), more.size(), 0));
  EXPECT_FALSE(pc::takes_output_within(ends.write, 0));
  // The descriptor blocks again afterwards, as it did.
  EXPECT_EQ(fcntl(ends.write, F_GETFL) & O_NONBLOCK, 0);

  // A terminal that reads again within the wait gets everything.
  const int long_enough_ms = 60'000;
  std::string got;
  std::thread reader([&] { got = read_all(ends.read, [] {}); });
  const std::string sent = numbered_bytes(much_more_than_a_pipe);
  EXPECT_TRUE(pc::write_without_blocking(ends.write, sent.data(), sent.size(), long_enough_ms));
  ends.close_write();
  reader.join();
  ASSERT_GE(got.size(), sent.size());
  EXPECT_EQ(got.substr(got.size() - sent.size()), sent);
}

TEST(TerminalOutput, ReadsTheClockThePresenterDeadlinesAreOn) {
  const int64_t before = pc::system_steady_ms();
  const int64_t reading = pc::steady_ms();
  const int64_t after = pc::system_steady_ms();
  EXPECT_LE(before, reading);
  EXPECT_LE(reading, after);
}

}  // namespace
