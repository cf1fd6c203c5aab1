#include "termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace pc {

namespace {

// The program ends at its next wait or poll, well within this; a program stuck inside a library
// call (a display server that never answers) is ended by the signal itself once it has passed.
constexpr unsigned grace_seconds = 5;

constexpr int request_signals[] = {SIGINT, SIGTERM, SIGHUP};
// Raised by the processor for the instruction that caused them: returning from the handler runs
// that instruction again, and the fault recurs under the action it had before.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// The rest whose default action ends the process; SIGALRM is the grace's own.
constexpr int ending_signals[] = {SIGQUIT,   SIGABRT, SIGTRAP, SIGSYS,   SIGUSR1,
                                  SIGUSR2,   SIGPIPE, SIGPROF, SIGXCPU,  SIGXFSZ,
                                  SIGVTALRM, SIGPWR,  SIGIO,   SIGSTKFLT};

volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t blocking_output = 0;
int wake_pipe[2] = {-1, -1};

std::atomic<void (*)()> emergency_restore{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

struct sigaction previous_actions[NSIG] = {};

void run_emergency_restore() {
  void (*restore)() = emergency_restore.exchange(nullptr);
  if (restore != nullptr) restore();
}

[[noreturn]] void end_by_default_action(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  // Only reached should the signal not end the process after all.
  // cppcheck-suppress unreachableCode
  _exit(128 + signal_number);
}

void on_grace_over(int) {
  const int signal_number = pending_signal;
  run_emergency_restore();
  end_by_default_action(signal_number != 0 ? signal_number : SIGALRM);
}

// The exit code is the one the program ends with at its next wait.
void on_termination_signal(int signal_number) {
  if (blocking_output != 0) {
    run_emergency_restore();
    _exit(128 + signal_number);
  }
  if (pending_signal == 0) alarm(grace_seconds);
  pending_signal = signal_number;
  const char byte = 1;
  if (wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
  }
}

void on_ending_signal(int signal_number, siginfo_t* info, void*) {
  run_emergency_restore();
  const bool sent = info == nullptr || info->si_code <= 0;  // by kill, sigqueue or raise
  for (int fault : fault_signals) {
    if (fault == signal_number && !sent) {
      sigaction(signal_number, &previous_actions[signal_number], nullptr);
      return;
    }
  }
  end_by_default_action(signal_number);
}

void take_signal(int signal_number, bool only_from_default) {
  struct sigaction action = {};
  action.sa_sigaction = on_ending_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  struct sigaction found = {};
  if (sigaction(signal_number, nullptr, &found) != 0) return;
  // A signal ignored or taken by someone else (a parent's nohup, a test's own) stays theirs.
  const bool is_default = (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL;
  if (only_from_default && !is_default) return;
  previous_actions[signal_number] = found;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_termination_handlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction action = {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : request_signals) sigaction(signal_number, &action, nullptr);
  struct sigaction grace = {};
  grace.sa_handler = on_grace_over;
  sigemptyset(&grace.sa_mask);
  sigaction(SIGALRM, &grace, nullptr);
  for (int signal_number : fault_signals) take_signal(signal_number, false);
  for (int signal_number : ending_signals) take_signal(signal_number, true);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    take_signal(signal_number, true);
  }
}

int termination_signal() {
  return pending_signal;
}

int termination_wake_fd() {
  return wake_pipe[0];
}

void give_up_termination_wake() {
  const int ends[2] = {wake_pipe[0], wake_pipe[1]};
  wake_pipe[0] = wake_pipe[1] = -1;
  for (int fd : ends) {
    if (fd >= 0) close(fd);
  }
}

void set_emergency_restore(void (*restore)()) {
  emergency_restore = restore;
}

bool begin_blocking_output() {
  blocking_output = 1;
  if (pending_signal == 0) return true;
  blocking_output = 0;
  return false;
}

void end_blocking_output() {
  blocking_output = 0;
}

}  // namespace pc
