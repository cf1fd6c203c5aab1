// The changes a window buffer missed while another was shown: what must be copied into it before
// it is shown again. A buffer may stay behind for as long as the other keeps coming back in time,
// so the record is bounded: a rectangle already covered adds nothing, and past a few rectangles
// they are replaced by the one that bounds them all.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace pc {

constexpr size_t most_missed_rects = 16;

struct missed_changes {
  std::vector<SDL_Rect> rects;  // never more than most_missed_rects
  bool all = true;              // the whole picture, as for a buffer never drawn
};

// Records that the rectangles changed; all of the picture when count is 0.
void miss_changes(missed_changes& missed, const SDL_Rect* rects, int count);

// The buffer is up to date.
void clear_missed(missed_changes& missed);

}  // namespace pc
