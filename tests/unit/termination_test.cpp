/*
 * Checks that SIGTERM ends a process hanging outside its usual waits: a forked child installs the
 * handlers and hangs, and the parent signals it and polls for its end.
 */
#include "termination.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// A child that takes the handlers, says so, then hangs where no wait or poll will ever see the
// signal.
pid_t start_stuck_child() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    pc::install_termination_handlers();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  // Blocks until the handlers are in place; a signal sent earlier would kill the child by default
  // action and prove nothing.
  [[maybe_unused]] const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  return child;
}

TEST(Termination, AProgramStuckOutsideItsWaitsStillEndsByTheSignal) {
  const pid_t child = start_stuck_child();
  ASSERT_GT(child, 0);
  kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) kill(child, SIGKILL);
  ASSERT_EQ(ended, child) << "still running a minute after SIGTERM";
  // Ending is not enough: a child that called exit would fail here, since it must die by the
  // signal itself.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
