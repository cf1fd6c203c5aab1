/*
 * Draws the indexed picture into SDL's window surface and presents the parts that changed.
 * Measuring fetches that surface into a shared pointer which the colour mapping and the drawing
 * then use unchecked, so a successful measure has to come before either. The drawing steps work on
 * whichever surface they are given: each dirty box is scaled, clipped to the surface and reported
 * back as a rectangle to present.
 */
#include "window_output.h"

namespace pc {

namespace {

// Owned by SDL, so it is never freed here. A resize of the window invalidates it, and measuring
// again fetches the new one.
SDL_Surface* framebuffer = nullptr;

bool measure_framebuffer(SDL_Window* window, int& width, int& height) {
  framebuffer = SDL_GetWindowSurface(window);
  if (framebuffer == nullptr) return false;
  width = framebuffer->w;
  height = framebuffer->h;
  return true;
}

uint32_t framebuffer_pixel(const rgb& c) {
  return SDL_MapRGB(framebuffer->format, c.r, c.g, c.b);
}

void show_in_framebuffer(SDL_Window* window, const screen_update& update, const color_table& colors,
                         const placement& where) {
  // The boxes cover only the picture, so a whole update blacks out the margins first and then
  // presents the entire window, not just the boxes.
  if (update.whole) SDL_FillRect(framebuffer, nullptr, SDL_MapRGB(framebuffer->format, 0, 0, 0));
  std::vector<SDL_Rect> rects;
  draw_into_surface(framebuffer, update, colors, where, rects);
  if (update.whole) {
    SDL_UpdateWindowSurface(window);
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  }
}

const window_output framebuffer_output = {
    .measure = measure_framebuffer,
    .pixel = framebuffer_pixel,
    .show = show_in_framebuffer,
    .set_fullscreen = sdl_fullscreen,
    .placed = [](SDL_Window*) {},
    .close = [] { framebuffer = nullptr; },
};

// Window surfaces are 32 bits a pixel on every desktop we know; any other depth goes through
// SDL's conversion, slower but the same picture.
void copy_box(SDL_Surface* s, const index_picture& picture, const color_table& colors,
              const dirty_box& box, const placement& where, std::vector<SDL_Rect>& rects) {
  const SDL_Rect r = window_rect(where, box, s->w, s->h);
  if (r.w <= 0 || r.h <= 0) return;
  if (s->format->BytesPerPixel == sizeof(uint32_t)) {
    scale_into(picture, colors, box, where, static_cast<uint32_t*>(s->pixels), s->pitch, s->w,
               s->h);
  } else {
    constexpr uint32_t opaque = 0xFF000000u;
    // The table holds pixels in the surface's own format. They are unpacked to ARGB for the 32-bit
    // scratch: red 0x12, green 0x34, blue 0x56 become 0xFF123456.
    color_table argb;
    for (int c = 0; c < color_count; ++c) {
      Uint8 red = 0, green = 0, blue = 0;
      SDL_GetRGB(colors[c], s->format, &red, &green, &blue);
      argb[c] = opaque | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    }
    std::vector<uint32_t> scratch(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    const int scratch_pitch = r.w * static_cast<int>(sizeof(uint32_t));
    // The scratch holds only the clipped rectangle, so the origin moves by its corner: at scale 2
    // with where.x 10 and x0 5, r.x is 20, the shifted x is -10, and the box lands at -10 + 5 * 2
    // = 0.
    const placement shifted = {where.scale, where.x - r.x, where.y - r.y};
    scale_into(picture, argb, box, shifted, scratch.data(), scratch_pitch, r.w, r.h);
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, scratch.data(), scratch_pitch,
                      s->format->format,
                      static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(r.y) * s->pitch +
                          static_cast<ptrdiff_t>(r.x) * s->format->BytesPerPixel,
                      s->pitch);
  }
  rects.push_back(r);
}

}  // namespace

void sdl_fullscreen(SDL_Window* window, bool fullscreen) {
  SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

const window_output* sdl_framebuffer_output() {
  return &framebuffer_output;
}

SDL_Rect window_rect(const placement& where, const dirty_box& box, int width, int height) {
  const placement& p = where;
  // Box corners are inclusive, hence the + 1: x0 2 to x1 4 at scale 3 from x 10 gives x 16, width
  // 9, cut to 4 in a surface 20 wide.
  SDL_Rect r = {p.x + box.x0 * p.scale, p.y + box.y0 * p.scale, (box.x1 - box.x0 + 1) * p.scale,
                (box.y1 - box.y0 + 1) * p.scale};
  const SDL_Rect whole = {0, 0, width, height};
  SDL_Rect clipped = {};
  SDL_IntersectRect(&r, &whole, &clipped);
  return clipped;
}

void draw_into_surface(SDL_Surface* surface, const screen_update& update, const color_table& colors,
                       const placement& where, std::vector<SDL_Rect>& rects) {
  // Rectangles are appended without clearing the list; boxes wholly outside the surface add none.
  for (const dirty_box& box : update.boxes) {
    copy_box(surface, *update.picture, colors, box, where, rects);
  }
}

}  // namespace pc
