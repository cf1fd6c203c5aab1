#include "presenter.h"

#include <chrono>
#include <thread>

namespace pc {

namespace {

int64_t system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t system_steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Without any output the program can only end by the clock's or a signal's doing, so its waits
// still pass in real time.
void headless_wait(int64_t deadline_ms) {
  constexpr int64_t longest_nap_ms = 1000;
  const int64_t now = system_now_ms();
  if (deadline_ms <= now) return;
  const int64_t nap = deadline_ms - now < longest_nap_ms ? deadline_ms - now : longest_nap_ms;
  std::this_thread::sleep_for(std::chrono::milliseconds(nap));
}

const presenter headless = {
    "headless",       [] { return false; }, [] {}, headless_wait, system_now_ms,
    system_steady_ms, [](uint16_t) {},      [] {}, [](int) {},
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
