#include "program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics.h"
#include "machine.h"
#include "scripted.h"
#include "system.h"

namespace {

struct stage {
  pc::display_mode mode;
  uint8_t background;
  bool operator==(const stage&) const = default;
};

std::string describe(const std::vector<stage>& stages) {
  std::string out;
  for (const stage& s : stages) {
    out += s.mode == pc::display_mode::text ? "text "
                                            : "graphics/" + std::to_string(s.background) + " ";
  }
  return out;
}

// The display modes the program shows one after another.
void record_stages(std::vector<stage>& stages) {
  scripted::on_present([&stages] {
    const pc::machine& m = pc::the_machine();
    const stage now{m.mode, m.mode == pc::display_mode::graphics ? m.background_color : uint8_t{0}};
    if (stages.empty() || !(stages.back() == now)) stages.push_back(now);
  });
}

std::string listing(const std::vector<scripted::tone>& tones) {
  std::string out;
  for (const scripted::tone& t : tones) {
    out += std::to_string(t.hz) + " Hz at " + std::to_string(t.start_ms) + " ms for " +
           std::to_string(t.length_ms) + " ms\n";
  }
  return out;
}

// Title, a one-minute run with flashing ticks and the warning at 0, the count to time-up, a reset,
// a run stopped by a key and reset, then ESC.
void begin_whole_run() {
  scripted::begin(1'700'000'000);
  scripted::key_at(2500, 'k');     // leaves the title screen
  scripted::text_at(3000, "1\r");  // one minute
  scripted::key_at(3200, 'y');     // flashing ticks
  scripted::key_at(3400, 'y');     // time warning
  scripted::text_at(3600, "0\r");  // at 0 minutes
  scripted::key_at(4000, 'b');     // begin: the count starts at once
  scripted::key_at(70'000, 'r');   // resets after the time-up at 64 s
  scripted::key_at(75'000, 's');   // stops the second run
  scripted::key_at(77'000, 'r');   // resets it
  scripted::key_at(80'000, 27);    // ends the program during the third run
}

TEST(Program, WholeRun) {
  begin_whole_run();
  std::vector<stage> stages;
  record_stages(stages);

  const scripted::outcome how = scripted::run([] { run_program(); });

  EXPECT_EQ(how.how, scripted::ending::exit);
  EXPECT_EQ(how.exit_code, 2) << scripted::describe(how);
  EXPECT_EQ(scripted::elapsed_ms(), 80'000);
  EXPECT_EQ(pc::the_machine().mode, pc::display_mode::text);

  const std::vector<stage> want_stages = {{pc::display_mode::graphics, 11},
                                          {pc::display_mode::text, 0},
                                          {pc::display_mode::graphics, 15}};
  EXPECT_EQ(describe(stages), describe(want_stages));

  const std::vector<scripted::tone> want_tones = {
      {42, 64'000, 330},  {34, 64'330, 220},   // the warning at 00:00:00
      {700, 64'550, 165}, {450, 64'715, 110},  // then the time-up chime
      {900, 70'000, 100},                      // the reset
      {900, 70'100, 100},                      // the click between runs
      {900, 75'000, 100},                      // the stop key
      {900, 77'000, 100},                      // the reset
      {900, 77'100, 100},                      // the click between runs
  };
  EXPECT_EQ(listing(scripted::tones()), listing(want_tones));
}

// A world that draws no pixels (the fuzzer's) sees the same use: the same stages, sounds, times
// and exit, and a framebuffer left blank.
TEST(Program, RunsTheSameWithoutPixels) {
  struct record {
    std::string stages, tones;
    int64_t elapsed_ms;
    std::string ending;
    int presents;
  };
  const auto use = [](bool pixels) {
    begin_whole_run();
    pc::set_pixels_drawn(pixels);
    std::vector<stage> stages;
    record_stages(stages);
    const scripted::outcome how = scripted::run([] { run_program(); });
    scripted::on_present(nullptr);
    return record{describe(stages), listing(scripted::tones()), scripted::elapsed_ms(),
                  scripted::describe(how), scripted::present_count()};
  };
  const record drawn = use(true);
  const record blank = use(false);
  EXPECT_EQ(blank.stages, drawn.stages);
  EXPECT_EQ(blank.tones, drawn.tones);
  EXPECT_EQ(blank.elapsed_ms, drawn.elapsed_ms);
  EXPECT_EQ(blank.ending, drawn.ending);
  EXPECT_GE(blank.presents, drawn.presents);

  int drawn_pixels = 0;
  // cppcheck-suppress constVariable ; row is a reference to a const array already
  for (const auto& row : pc::the_machine().framebuffer) {
    for (uint8_t pixel : row) drawn_pixels += pixel != 0;
  }
  EXPECT_EQ(drawn_pixels, 0);
}

// The flashing square's first fill comes from the generator seeded with the low 16 bits of the
// calendar time at start.
TEST(Program, SeedsTheRandomNumbersWithTheCalendarTime) {
  constexpr int64_t start_seconds = 1'700'000'000;
  const auto first_fill = [](uint16_t seed) {
    pc::srand(seed);
    const int32_t r1 = pc::rand();
    const int32_t r2 = pc::rand();
    return std::pair<int, int>{r1 * 15 / 32768, r2 * 11 / 32768};
  };
  const auto [color, pattern] = first_fill(static_cast<uint16_t>(start_seconds));
  ASSERT_NE(color, 0);
  ASSERT_NE(pattern, 0);
  ASSERT_NE(color, first_fill(1).first) << "the fixture cannot tell a missing seed";

  scripted::begin(start_seconds);
  scripted::key_at(2100, 'k');
  scripted::text_at(2200, "1\ryn");
  scripted::key_at(3000, 'b');  // the count starts at 3 s and first changes at 4 s
  scripted::key_at(4500, 27);
  std::set<uint8_t> square_colors;
  scripted::on_present([&] {
    const pc::machine& m = pc::the_machine();
    if (m.mode != pc::display_mode::graphics || m.background_color != 15) return;
    square_colors.clear();

    for (int y = 175; y <= 275; ++y) {
      for (int x = 265; x <= 365; ++x) square_colors.insert(m.framebuffer[y][x]);
    }
  });
  const scripted::outcome how = scripted::run([] { run_program(); });
  ASSERT_EQ(how.exit_code, 2) << scripted::describe(how);
  EXPECT_EQ(square_colors, (std::set<uint8_t>{0, static_cast<uint8_t>(color)}));
}

}  // namespace
