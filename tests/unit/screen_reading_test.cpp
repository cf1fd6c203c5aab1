#include "screen_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "program.h"
#include "scripted.h"

namespace {

struct heard {
  int64_t at_ms;
  std::string whole;
  std::string said;
};

// Reads the screen out at every moment a real presenter shows it.
std::vector<heard> read_whole_program() {
  std::vector<heard> readings;
  static pc::screen_reader reader;
  reader = {};
  scripted::on_present([&readings] {
    const pc::screen_reading r = pc::read_screen(reader, pc::the_machine());
    if (r.changed || !r.to_say.empty())
      readings.push_back({scripted::elapsed_ms(), r.whole, r.to_say});
  });
  const scripted::outcome how = scripted::run([] { run_program(); });
  EXPECT_EQ(how.exit_code, 2) << scripted::describe(how);
  return readings;
}

std::string said_in_order(const std::vector<heard>& readings) {
  std::string out;
  for (const heard& h : readings) {
    if (!h.said.empty()) out += h.said + "--\n";
  }
  return out;
}

// The screen as it read at at_ms.
std::string whole_at(const std::vector<heard>& readings, int64_t at_ms) {
  std::string whole;
  for (const heard& h : readings) {
    if (h.at_ms <= at_ms) whole = h.whole;
  }
  return whole;
}

// Title, a two-minute run stopped after 90 s and reset, the next run to its time-up and reset,
// then ESC: each screen's words and answers once, the time left at each whole minute, at the stop,
// the reset and 00:00:00.
TEST(ScreenReading, SaysWhatTheScreenShowsAsItChanges) {
  scripted::begin(1'700'000'000);
  scripted::key_at(2500, 'k');
  scripted::key_at(3000, '2');
  scripted::key_at(3100, '\r');
  scripted::key_at(3200, 'n');
  scripted::key_at(3300, 'n');
  scripted::key_at(4000, 'b');
  scripted::key_at(94'500, 's');   // stops the first run at 00:00:30
  scripted::key_at(96'000, 'r');   // resets it
  scripted::key_at(220'000, 'r');  // resets the second run after its time-up at 216 s
  scripted::key_at(222'000, 27);
  const std::vector<heard> readings = read_whole_program();

  EXPECT_EQ(said_in_order(readings),
            "Vestrel Quadrin\nby\nT\\Quelby\n--\n"
            "PRESS A KEY\n--\n"
            "MINUTES:\n--\n"
            "MINUTES: 2\n--\n"
            "Enable flashing clock ticks?\n--\n"
            "Enable flashing clock ticks? n\nEnable time warning?\n--\n"
            "Enable time warning? n\nPRESS A KEY TO BEGIN\n--\n"
            "Vestrel Quadrin\nPress ESC to exit\nPress a key to stop timer\n00:02:00\n001\n--\n"
            "00:01:00\n--\n"
            "Press a key to reset timer\n00:00:30\n--\n"
            "Press a key to stop timer\n00:02:00\n002\n--\n"
            "00:01:00\n--\n"
            "00:00:00\n--\n"
            "Press a key to reset timer\n--\n"
            "Press a key to stop timer\n--\n"
            "00:02:00\n--\n"
            "003\n--\n");

  EXPECT_EQ(whole_at(readings, 50'500),
            "Vestrel Quadrin\nPress ESC to exit\nPress a key to stop timer\n00:01:14\n001\n");
  EXPECT_EQ(whole_at(readings, 221'500),
            "Vestrel Quadrin\nPress ESC to exit\nPress a key to stop timer\n00:01:59\n003\n");
}

// A readout alone on the screen is said when it comes and on each whole minute, also when it
// jumps (a clock set back), and never twice.
TEST(ScreenReading, ReadoutAloneIsSaidOnWholeMinutes) {
  pc::machine m;
  m.mode = pc::display_mode::graphics;
  pc::screen_reader reader;
  const auto show = [&](const char* text) {
    m.texts = {{100, 100, 0, 2, text}};
    ++m.picture_version;
    return pc::read_screen(reader, m).to_say;
  };
  EXPECT_EQ(show("01:00:05"), "01:00:05\n");
  EXPECT_EQ(show("01:00:04"), "");
  EXPECT_EQ(show("01:00:00"), "01:00:00\n");
  EXPECT_EQ(show("00:59:59"), "");
  EXPECT_EQ(show("01:30:00"), "01:30:00\n");
  EXPECT_EQ(show("01:30:00"), "");
}

}  // namespace
