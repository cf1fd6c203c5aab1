#include "window_fit.h"

#include <gtest/gtest.h>

namespace {

// Openbox's frame with its default theme: a title bar of 20, a 1-pixel border and a bottom
// handle of 5.
constexpr pc::window_frame openbox = {20, 1, 5, 1};
constexpr pc::window_frame none = {0, 0, 0, 0};

TEST(WindowFit, LargestWholeScaleWhoseFrameFitsTheUsableAreaCentred) {
  const struct {
    const char* desktop;
    pc::desktop_area usable;
    pc::window_frame frame;
    pc::window_fit expected;
  } cases[] = {
      // 1280 x 960 would fit the screen, but not with its frame around it.
      {"1280x1024, openbox", {0, 0, 1280, 1024}, openbox, {1, 320, 279, 640, 480}},
      {"1280x1024, no frame", {0, 0, 1280, 1024}, none, {2, 0, 32, 1280, 960}},
      {"1600x1200, openbox", {0, 0, 1600, 1200}, openbox, {2, 160, 127, 1280, 960}},
      // A panel of 30 at the top, and the height then only just fits scale 2.
      {"1920x1080, top panel", {0, 30, 1920, 1050}, openbox, {2, 320, 82, 1280, 960}},
      {"1920x1080, panel of 100", {0, 100, 1920, 980}, openbox, {1, 640, 357, 640, 480}},
      // A panel on the left, or the second of two screens side by side.
      {"left panel", {1920, 0, 1920, 1080}, openbox, {2, 2240, 67, 1280, 960}},
      {"3840x2160", {0, 0, 3840, 2160}, {32, 2, 2, 2}, {4, 640, 135, 2560, 1920}},
      // Too small even for scale 1: the frame's corner stays on the screen.
      {"640x480", {0, 0, 640, 480}, openbox, {1, 1, 20, 640, 480}},
  };
  for (const auto& c : cases) {
    const pc::window_fit fit = pc::fit_window(c.usable, c.frame);
    EXPECT_EQ(fit.scale, c.expected.scale) << c.desktop;
    EXPECT_EQ(fit.x, c.expected.x) << c.desktop;
    EXPECT_EQ(fit.y, c.expected.y) << c.desktop;
    EXPECT_EQ(fit.width, c.expected.width) << c.desktop;
    EXPECT_EQ(fit.height, c.expected.height) << c.desktop;
  }
}

}  // namespace
