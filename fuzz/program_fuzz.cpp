// Fuzz target: the whole program in the scripted world, driven by a script of keys and calendar
// clock moves that the input spells out, until it exits or a bounded stretch of virtual time ends.
//
// Besides the sanitizers it checks what must hold whatever the keys and clocks: the program ends
// only by ESC (2) or Ctrl-C (130), shows its stages in order, sounds only its own cues and none
// longer than its length, and shows a run number of one to five digits.
//
// Input: two bytes choose the starting calendar clock, then operations, each an opcode byte and
// its operands (missing operand bytes read as 0):
//   0 code            key                      5 n         gap of n seconds
//   1 scan            two-code key             6 lo hi     clock moves by a signed 16-bit ms count
//   2 n code step     n + 1 keys typed ahead   7 b0..b3    clock moves by a signed 32-bit s count
//   3 n bytes...      text of n % 32 keys      8 m         clock moves by a signed 8-bit m minutes
//   4 n               gap of 4n ms             9 lo hi     poll step of 1 + (lo hi % 20000) us
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "graphics.h"
#include "machine.h"
#include "program.h"
#include "scripted.h"
#include "timer.h"

namespace {

// Keeps one input's virtual time, and so its cost, small; a run needs at least a minute of it to
// time up unless the clock is moved.
constexpr int64_t longest_script_ms = int64_t{12} * 60 * 1000;
constexpr int64_t tail_ms = int64_t{90} * 1000;
// The scripted world counts in microseconds; clock moves stay within this many seconds of the
// start so that its arithmetic cannot overflow.
constexpr int64_t farthest_move_s = int64_t{1} << 36;

struct reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : uint8_t{0}; }
  uint16_t word() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
  }
  uint32_t dword() {
    const uint32_t low = word();
    return low | uint32_t{word()} << 16;
  }
};

// Starting clocks where the calendar arithmetic is most likely to go wrong.
int64_t start_second(reader& in) {
  const uint8_t kind = in.byte();
  const uint8_t fine = in.byte();
  switch (kind % 5) {
    case 0:
      return 1'700'000'000 + fine;
    case 1:
      return (int64_t{1} << 31) - 128 + fine;  // the signed 32-bit wrap in 2038
    case 2:
      return int64_t{fine} - 128;  // around 1970
    case 3:
      return (int64_t{1} << 32) - 128 + fine;  // where time() wraps to 0
    default:
      return -(int64_t{1} << 31) - 128 + fine;
  }
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "program_fuzz: %s\n", what.c_str());
  std::abort();
}

struct stage {
  pc::display_mode mode;
  uint8_t background;
};

int64_t cue_length_ms(uint16_t hz) {
  switch (hz) {
    case 900:
      return 100;
    case 700:
      return 165;
    case 450:
      return 110;
    case 42:
      return 330;
    case 34:
      return 220;
    default:
      return -1;
  }
}

void check_stages(const std::vector<stage>& stages) {
  const stage order[] = {{pc::display_mode::graphics, 11},
                         {pc::display_mode::text, 0},
                         {pc::display_mode::graphics, 15}};
  if (stages.size() > std::size(order)) fail("more stages than title, prompt and countdown");
  for (size_t i = 0; i < stages.size(); ++i) {
    if (stages[i].mode != order[i].mode || stages[i].background != order[i].background)
      fail("stage " + std::to_string(i) + " out of order");
  }
}

void check_tones() {
  for (const scripted::tone& t : scripted::tones()) {
    const int64_t length = cue_length_ms(t.hz);
    if (length < 0) fail("a tone of " + std::to_string(t.hz) + " Hz");
    if (t.length_ms > length + 1) {
      fail("a " + std::to_string(t.hz) + " Hz tone lasted " + std::to_string(t.length_ms) +
           " ms of its " + std::to_string(length));
    }
  }
}

void check_run_number() {
  const size_t length = strnlen(shown_run_number, sizeof shown_run_number);
  if (length == sizeof shown_run_number) fail("run number unterminated");
  if (length == 0) return;
  const long number = std::strtol(shown_run_number, nullptr, 10);
  if (length < 3 || number < 1 || number > INT16_MAX)
    fail("run number " + std::string(shown_run_number));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in{data, size};
  scripted::begin(start_second(in));
  // No check below reads a pixel, and drawing them is most of the program's time.
  pc::set_pixels_drawn(false);
  std::memset(shown_run_number, 0, sizeof shown_run_number);

  int64_t t = 0;
  int64_t moved_s = 0;
  auto move_clock = [&](int64_t by_ms) {
    if (std::llabs(moved_s + by_ms / 1000) > farthest_move_s) return;
    moved_s += by_ms / 1000;
    scripted::clock_move_at(t, by_ms);
  };
  while (!in.done() && t <= longest_script_ms) {
    switch (in.byte() % 10) {
      case 0:
        scripted::key_at(t, in.byte());
        break;
      case 1:
        scripted::extended_key_at(t, in.byte());
        break;
      case 2: {
        const int n = in.byte() + 1;
        uint8_t code = in.byte();
        const uint8_t step = in.byte();
        for (int i = 0; i < n; ++i, code = static_cast<uint8_t>(code + step))
          scripted::key_at(t, code);
        break;
      }
      case 3: {
        const int n = in.byte() % 32;
        for (int i = 0; i < n; ++i) scripted::key_at(t, in.byte());
        break;
      }
      case 4:
        t += 4 * int64_t{in.byte()};
        break;
      case 5:
        t += 1000 * int64_t{in.byte()};
        break;
      case 6:
        move_clock(static_cast<int16_t>(in.word()));
        break;
      case 7:
        move_clock(int64_t{static_cast<int32_t>(in.dword())} * 1000);
        break;
      case 8:
        move_clock(int64_t{static_cast<int8_t>(in.byte())} * 60'000);
        break;
      default:
        scripted::set_poll_step_us(1 + in.word() % 20'000);
        break;
    }
  }
  scripted::end_at(std::min(t, longest_script_ms) + tail_ms);

  std::vector<stage> stages;
  scripted::on_present([&stages] {
    const pc::machine& m = pc::the_machine();
    const stage now{m.mode, m.mode == pc::display_mode::graphics ? m.background_color : uint8_t{0}};
    if (stages.empty() || stages.back().mode != now.mode ||
        stages.back().background != now.background)
      stages.push_back(now);
  });

  const scripted::outcome how = scripted::run([] { run_program(); });
  scripted::on_present(nullptr);
  // Keys left in the queue hold memory that the next input would free: libFuzzer would take the
  // imbalance for a leak and run this input again under LeakSanitizer.
  pc::the_machine().keys.clear();

  if (how.how == scripted::ending::exit && how.exit_code != 2 && how.exit_code != 130)
    fail("ended with " + scripted::describe(how));
  if (how.how == scripted::ending::exit && how.exit_code == 2 &&
      pc::the_machine().mode != pc::display_mode::text)
    fail("ESC left graphics open");
  check_stages(stages);
  check_tones();
  check_run_number();
  return 0;
}
