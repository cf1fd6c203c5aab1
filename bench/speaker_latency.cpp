// How long the speaker's calls take on this machine's audio device: the first tone after a
// silence long enough for the device to have been closed (it is opened again), a change of tone
// while the device is open, and silence:
//   speaker_latency [rounds]
// Prints the median and worst of each, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "speaker.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

template <typename F>
double timed(F f) {
  const auto start = clock_type::now();
  f();
  return ms_since(start);
}

void print(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-40s median %.2f ms, worst %.2f ms\n", what, v[v.size() / 2], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::stoi(argv[1]) : 5;
  const double open_ms = timed([] {
    if (!pc::speaker_open()) {
      std::printf("no audio device\n");
      std::exit(0);
    }
  });
  std::printf("speaker opened in %.2f ms\n", open_ms);
  std::vector<double> first, change, stop;
  for (int i = 0; i < rounds; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the device closes
    first.push_back(timed([] { pc::speaker_set(440); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    change.push_back(timed([] { pc::speaker_set(660); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.push_back(timed([] { pc::speaker_set(0); }));
  }
  print("first tone after a silence (opens):", first);
  print("change of tone:", change);
  print("silence:", stop);
  pc::speaker_close();
}
