#include "termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace pc {

namespace {

// The program ends at its next wait or poll, well within this; a program stuck inside a library
// call (a display server that never answers) is ended by the signal itself once it has passed.
constexpr unsigned grace_seconds = 5;

volatile std::sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};

void on_grace_over(int) {
  const int signal_number = pending_signal;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void on_termination_signal(int signal_number) {
  if (pending_signal == 0) alarm(grace_seconds);
  pending_signal = signal_number;
  const char byte = 1;
  if (wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
  }
}

}  // namespace

void install_termination_handlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction action = {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  struct sigaction grace = {};
  grace.sa_handler = on_grace_over;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
}

int termination_signal() {
  return pending_signal;
}

int termination_wake_fd() {
  return wake_pipe[0];
}

}  // namespace pc
