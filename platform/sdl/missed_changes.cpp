/*
 * Keeps a buffer's record of changes small by skipping rectangles that lie inside a recorded one
 * and merging the list when it grows too long.
 */
#include "missed_changes.h"

#include <algorithm>

namespace pc {

namespace {

bool covers(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

void miss_changes(missed_changes& missed, const SDL_Rect* rects, int count) {
  if (count == 0) {
    missed.all = true;
    missed.rects.clear();
  }
  // The whole picture includes any rectangle, so the list stays empty until clear_missed().
  if (missed.all) return;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    const bool known = std::any_of(missed.rects.begin(), missed.rects.end(),
                                   [&](const SDL_Rect& m) { return covers(m, r); });
    if (!known) missed.rects.push_back(r);
  }
  // Checked after the loop: 17 rectangles become one, which may include unchanged areas.
  if (missed.rects.size() > most_missed_rects) {
    SDL_Rect bound = missed.rects.front();
    for (const SDL_Rect& r : missed.rects) SDL_UnionRect(&bound, &r, &bound);
    missed.rects.assign(1, bound);
  }
}

void clear_missed(missed_changes& missed) {
  missed.rects.clear();
  missed.all = false;
}

}  // namespace pc
