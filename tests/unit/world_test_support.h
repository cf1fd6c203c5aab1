// Shared pieces for tests that run code in the scripted world.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graphics.h"
#include "picture.h"
#include "scripted.h"

namespace test_support {

constexpr int64_t some_calendar_second = 1'700'000'000;

// Passes when the two pictures are equal; otherwise fails and leaves both as PNGs beside the log.
inline ::testing::AssertionResult same_picture(const scripted::picture& expected,
                                               const scripted::picture& actual,
                                               const std::string& name) {
  const std::string difference =
      scripted::compare_pictures(expected, actual, TEST_OUTPUT_DIR, name);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << difference;
}

// The name of the running test, usable as a file name.
inline std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// A scripted world with graphics open, for tests of drawing alone.
inline void open_scripted_graphics(int16_t background) {
  scripted::begin(some_calendar_second);
  int16_t driver = pc::VGA, mode = pc::VGAHI;
  pc::initgraph(&driver, &mode, "");
  pc::setbkcolor(background);
}

}  // namespace test_support
