#include "termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace pc {

namespace {

volatile std::sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};

void on_termination_signal(int signal_number) {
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
}

int termination_signal() {
  return pending_signal;
}

int termination_wake_fd() {
  return wake_pipe[0];
}

}  // namespace pc
