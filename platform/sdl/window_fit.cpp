/*
 * Takes the frame off the usable area, scales the picture to what remains and centres it there.
 */
#include "window_fit.h"

#include <algorithm>

#include "machine.h"
#include "screen_drawing.h"

namespace pc {

window_fit fit_window(const desktop_area& usable, const window_frame& frame) {
  const int room_width = usable.width - frame.left - frame.right;
  const int room_height = usable.height - frame.top - frame.bottom;
  const int scale = place_picture(room_width, room_height).scale;
  const int width = screen_width * scale;
  const int height = screen_height * scale;
  const int x = usable.x + frame.left + (room_width - width) / 2;
  const int y = usable.y + frame.top + (room_height - height) / 2;
  // Centring goes negative in too little room: 600 pixels for 640 give -20, raised here to 0.
  return {scale, std::max(x, usable.x + frame.left), std::max(y, usable.y + frame.top), width,
          height};
}

}  // namespace pc
