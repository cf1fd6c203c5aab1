/*
 * Checks the record of what a picture buffer has missed: miss_changes adds changed rectangles,
 * clear_missed empties the record, and the flag all stands for the whole picture in place of a
 * list. The list must stay within its limit however long the run, without losing a change.
 */
#include "missed_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One stored rectangle must hold r entirely; an r spread over two neighbours counts as not
// covered.
bool covered(const pc::missed_changes& missed, const SDL_Rect& r) {
  if (missed.all) return true;
  for (const SDL_Rect& m : missed.rects) {
    if (r.x >= m.x && r.y >= m.y && r.x + r.w <= m.x + m.w && r.y + r.h <= m.y + m.h) {
      return true;
    }
  }
  return false;
}

// A new record starts with all set, which would hide the rectangles, so it is cleared first.
pc::missed_changes up_to_date() {
  pc::missed_changes missed;
  pc::clear_missed(missed);
  return missed;
}

// One buffer keeps coming back in time, so the other misses every change of a long run: a second
// hand's digits each second, and a mark that walks across the picture.
TEST(MissedChanges, StayBoundedForABufferLeftBehindThroughALongRun) {
  pc::missed_changes missed = up_to_date();
  std::vector<SDL_Rect> all_missed;
  constexpr int seconds_in_a_day = 24 * 60 * 60;
  for (int second = 0; second < seconds_in_a_day; ++second) {
    const SDL_Rect changed[] = {{400, 200, 40, 60}, {440, 200, 40, 60}, {second % 600, 300, 8, 8}};
    pc::miss_changes(missed, changed, 3);
    ASSERT_LE(missed.rects.size(), pc::most_missed_rects) << "after " << second << " s";
    // In 1000 seconds the mark passes every x from 0 to 599, so later seconds would add no new
    // place.
    if (second < 1000) all_missed.insert(all_missed.end(), changed, changed + 3);
  }
  // With all set, covered is true for anything and the loop below would prove nothing.
  EXPECT_FALSE(missed.all);
  for (const SDL_Rect& r : all_missed) {
    EXPECT_TRUE(covered(missed, r)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(MissedChanges, TheSameRectanglesAgainAddNothing) {
  pc::missed_changes missed = up_to_date();
  const SDL_Rect digits[] = {{400, 200, 40, 60}, {440, 200, 40, 60}};
  const SDL_Rect one_digit_part = {410, 210, 10, 10};
  for (int second = 0; second < 100; ++second) {
    pc::miss_changes(missed, digits, 2);
    pc::miss_changes(missed, &one_digit_part, 1);
  }
  ASSERT_EQ(missed.rects.size(), 2u);
  EXPECT_EQ(missed.rects[0].x, 400);
  EXPECT_EQ(missed.rects[1].x, 440);
}

TEST(MissedChanges, TheWholePictureUntilTheBufferIsBroughtUpToDate) {
  pc::missed_changes fresh;
  const SDL_Rect digit = {400, 200, 40, 60};
  pc::miss_changes(fresh, &digit, 1);
  EXPECT_TRUE(fresh.all) << "a buffer never drawn";
  EXPECT_TRUE(fresh.rects.empty());

  pc::missed_changes missed = up_to_date();
  pc::miss_changes(missed, &digit, 1);
  // A null list with count 0 reports the whole picture, which replaces the digit stored before.
  pc::miss_changes(missed, nullptr, 0);
  EXPECT_TRUE(missed.all) << "after a change of the whole picture";
  EXPECT_TRUE(missed.rects.empty());

  pc::clear_missed(missed);
  EXPECT_FALSE(missed.all);
  EXPECT_TRUE(missed.rects.empty());
}

}  // namespace
