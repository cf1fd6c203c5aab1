#include "presenter.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pc {

namespace {

constexpr int64_t us_per_ms = 1000;
constexpr int64_t us_per_second = 1'000'000;

int64_t floor_div(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

int64_t system_now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t system_now_ms() {
  return floor_div(system_now_us(), us_per_ms);
}

int64_t system_steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Without any output the program can only end by the clock's or a signal's doing, so its waits
// still pass in real time. It naps at most a second at a time, so a signal or a set clock is
// seen within a second.
wait_report headless_wait(int64_t steady_deadline_ms, int64_t calendar_second) {
  constexpr int64_t longest_nap_us = us_per_second;
  int64_t nap_us = longest_nap_us;
  if (steady_deadline_ms != no_deadline) {
    const int64_t left_ms = steady_deadline_ms - system_steady_ms();
    if (left_ms <= 0) return {};
    if (left_ms * us_per_ms < nap_us) nap_us = left_ms * us_per_ms;
  }
  if (calendar_second != no_second) {
    const int64_t now_us = system_now_us();
    if (floor_div(now_us, us_per_second) != calendar_second) return {};
    const int64_t to_second = (calendar_second + 1) * us_per_second - now_us;
    if (to_second < nap_us) nap_us = to_second;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(nap_us));
  return {};
}

[[noreturn]] void headless_finish(int code) {
  std::exit(code);
}

const presenter headless = {
    [] { return false; }, [] {},           headless_wait, system_now_ms,
    system_steady_ms,     [](uint16_t) {}, [] {},         headless_finish,
};

const presenter* current = &headless;

}  // namespace

void use_presenter(const presenter& p) {
  current = &p;
}
const presenter& current_presenter() {
  return *current;
}
const presenter& headless_presenter() {
  return headless;
}

}  // namespace pc
