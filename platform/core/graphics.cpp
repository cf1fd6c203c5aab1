/*
 * Draws lines, bars, circles, pie slices and stroke-font text in software into the machine's
 * framebuffer, one colour number per pixel. initgraph opens the screen and resets the drawing
 * state; the setters then change that state in one shared settings object, which later drawing
 * calls read. A drawing call first checks that graphics is open, then is broken down into single
 * pixels, which are clipped and marked as changed in one place. Text is also recorded in the
 * machine's list of shown texts, whether or not pixels are being drawn.
 */
#include "graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "machine.h"
#include "presenter.h"
#include "run_watch.h"
#include "stroke_font.h"
#include "system.h"

namespace pc {

const bgi_driver EGAVGA = {"EGAVGA"};
const bgi_font TRIP = {"TRIP", TRIPLEX_FONT};
const bgi_font GOTH = {"GOTH", GOTHIC_FONT};

namespace {

constexpr int graphics_error_exit_code = 255;
// Also serves as the mask for colour arguments, so it must keep all its low bits set: 16 becomes 0
// and -1 becomes 15.
constexpr uint8_t max_color = 15;

struct ratio {
  int16_t m, d;
};
// Text sizes 1 to 10.
constexpr ratio size_ratios[] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                 {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// Our own 8 x 8 fill patterns, top row first, bit 7 the leftmost pixel.
constexpr uint8_t fill_patterns[fill_pattern_count][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slashes
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // slashes
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // close dots
};

// The defaults here are what initgraph and reset_graphics_settings restore.
struct settings {
  uint8_t color = max_color;
  int16_t fill_pattern = SOLID_FILL;
  uint8_t fill_color = max_color;
  int16_t thickness = NORM_WIDTH;
  int16_t font = DEFAULT_FONT;
  int16_t size = 1;
  int16_t horizontal = LEFT_TEXT;
  int16_t vertical = TOP_TEXT;
};

settings current;
bool graphics_open = false;
// Not part of the settings, so initgraph leaves it as it was.
bool pixels_drawn = true;

// A text drawn in the colour the background shows erases what was drawn there.
bool shows_as_background(uint8_t color) {
  const machine& m = the_machine();
  // Compares the shown red, green and blue, not the colour numbers, so another number that shows
  // the same colour as 0 also counts as erasing.
  const rgb drawn = shown_color(m, color);
  const rgb background = shown_color(m, 0);
  return drawn.r == background.r && drawn.g == background.g && drawn.b == background.b;
}

// Where outtextxy puts a text's strokes: the pen's start and end, its capitals' top, its
// baseline and its descenders' foot.
struct text_place {
  int left, right, top, baseline, bottom;
};

// Keeps the machine's list of texts on the screen as outtextxy changes it, and tells the run's
// watch what was drawn.
void note_text(int16_t x, int16_t y, const char* text, const text_place& place) {
  machine& m = the_machine();
  const bool erases = shows_as_background(current.color);
  note_text_drawn(text, !erases);
  // An entry is identified by its anchor point and justification, not its words, so a new text at
  // the same place replaces the old one.
  const auto at = std::find_if(m.texts.begin(), m.texts.end(), [&](const shown_text& t) {
    return t.x == x && t.y == y && t.horizontal == current.horizontal &&
           t.vertical == current.vertical;
  });
  if (erases) {
    // Erasing removes the entry only when the words match; a different text drawn in the
    // background colour leaves it listed.
    if (at != m.texts.end() && at->text == text) m.texts.erase(at);
    return;
  }
  shown_text& shown =
      at != m.texts.end()
          ? *at
          : m.texts.emplace_back(shown_text{x, y, current.horizontal, current.vertical, {}});
  // Places are computed as int and can pass the 16-bit range for long texts near the edge;
  // clamping holds 32800 at 32767 where a plain cast would wrap to a negative number.
  const auto pixel = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  shown.text = text;
  shown.color = current.color;
  shown.left = pixel(place.left);
  shown.right = pixel(place.right);
  shown.top = pixel(place.top);
  shown.baseline = pixel(place.baseline);
  shown.bottom = pixel(place.bottom);
}

void require_graphics() {
  if (graphics_open) return;
  std::fputs("BGI Error: Graphics not initialized (use 'initgraph')\n", stderr);
  pc::exit(graphics_error_exit_code);
}

// A drawing call with pixels off stops here. It still marks the picture changed, as most drawing
// does, so that the poll rule sees the same busy pass either way.
bool skips_pixels() {
  if (pixels_drawn) return false;
  mark_pixels_changed(0, 0, screen_width - 1, screen_height - 1);
  return true;
}

void plot(int x, int y, uint8_t color) {
  // Shapes are not clipped before they get here, so this test is what keeps writes inside the
  // framebuffer.
  if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  uint8_t& pixel = the_machine().framebuffer[y][x];
  if (pixel == color) return;
  pixel = color;
  mark_pixels_changed(x, y, x, y);
}

void plot_fill(int x, int y) {
  // The pattern is picked by screen position, not by the shape's corner, so neighbouring fills
  // line up. With light slashes at y = 8, row 0 is 0x01 and only x = 7, 15, 23 and so on are set.
  // Clear bits are painted with colour 0, covering what was there.
  const uint8_t bits = fill_patterns[current.fill_pattern][y & 7];
  plot(x, y, (bits & (0x80 >> (x & 7))) != 0 ? current.fill_color : uint8_t{0});
}

// One-pixel Bresenham line; the same endpoints in the same order always give the same pixels.
void thin_line(int x1, int y1, int x2, int y2, uint8_t color) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(x1, y1, color);
    if (x1 == x2 && y1 == y2) return;
    // Both tests use this one value, so a pass can step in x, in y or diagonally. From (0,0) to
    // (4,2) the error starts at 4 - 2 = 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

// A line in the drawing colour and the line settings: thickness 3 adds a copy one pixel to each
// side, across the line's main direction.
void styled_line(int x1, int y1, int x2, int y2) {
  thin_line(x1, y1, x2, y2, current.color);
  if (current.thickness != THICK_WIDTH) return;
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  for (int side : {-1, 1}) {
    if (steep) {
      thin_line(x1 + side, y1, x2 + side, y2, current.color);
    } else {
      thin_line(x1, y1 + side, x2, y2 + side, current.color);
    }
  }
}

// Takes the corners in either order and includes all four edges, so equal corners fill one pixel.
void fill_rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) plot_fill(x, y);
  }
}

void outline_rectangle(int left, int top, int right, int bottom) {
  styled_line(left, top, right, top);
  styled_line(right, top, right, bottom);
  styled_line(right, bottom, left, bottom);
  styled_line(left, bottom, left, top);
}

constexpr double degrees_to_radians = 3.14159265358979323846 / 180.0;

// The angle of a point seen from the centre, counter-clockwise from 3 o'clock, 0 to 360.
double angle_of(int dx, int dy) {
  // Screen y grows downwards, so dy is negated: a point straight above the centre (0, -5) gives
  // 90.
  double degrees = std::atan2(-dy, dx) / degrees_to_radians;
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// The end may exceed 360 when a sweep crosses 3 o'clock, hence the second test: in 270 to 450, an
// angle of 45 matches as 405. Both ends are included.
bool in_sweep(double angle, int from, int to) {
  return (angle >= from && angle <= to) || (angle + 360.0 >= from && angle + 360.0 <= to);
}

// Midpoint circle: calls visit(dx, dy) for each point of the circle of radius r.
template <typename Visit>
void circle_points(int r, Visit visit) {
  // Walks one eighth of the circle and mirrors it; radius 3 gives (3,0), (3,1), (2,2). Points on
  // the axes and diagonals are visited more than once, so visit must tolerate repeats.
  int x = r, y = 0, error = 1 - r;
  while (x >= y) {
    const int points[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                              {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : points) visit(p[0], p[1]);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

// A thick outline is three circles, of radius r - 1, r and r + 1, with points outside the sweep
// dropped.
void styled_circle(int cx, int cy, int r, int from, int to) {
  const int low = current.thickness == THICK_WIDTH ? r - 1 : r;
  const int high = current.thickness == THICK_WIDTH ? r + 1 : r;
  for (int radius = low; radius <= high; ++radius) {
    if (radius < 0) continue;
    circle_points(radius, [&](int dx, int dy) {
      if (in_sweep(angle_of(dx, dy), from, to)) plot(cx + dx, cy + dy, current.color);
    });
  }
}

ratio text_ratio() {
  // settextstyle stores the size unchecked, so the clamp protects the table lookup: 0 acts as size
  // 1 and 12 as size 10.
  const int16_t size = std::clamp<int16_t>(current.size, 1, 10);
  return size_ratios[size - 1];
}

// Design units (or sixteenths of them) to pixels, rounded to the nearest, halves away from 0.
int scaled(int value, int m, int d) {
  // Doubling both sides lets half the divisor be added exactly: 5 at 3/2 is (30 + 2) / 4 = 8, and
  // -5 gives -8.
  const int numerator = 2 * value * m, denominator = 2 * d;
  return numerator >= 0 ? (numerator + d) / denominator : -((-numerator + d) / denominator);
}

// Sums design units and scales once, while outtextxy scales each advance by itself: three advances
// of 10 at 2/3 make 20 here but move the pen 18.
int text_width(const stroke_font& font, const char* text, ratio r) {
  int units = 0;
  for (const char* c = text; *c != '\0'; ++c) units += stroke_glyph_for(font, *c).advance;
  return units * r.m / r.d;
}

void draw_glyph(const stroke_font& font, const stroke_glyph& glyph, int pen_x, int baseline,
                ratio r) {
  // Glyph points are in fractions of a design unit, so the divisor grows by the same factor.
  const int m = r.m, d = r.d * stroke_subunits;
  int last_x = 0, last_y = 0;
  for (int i = 0; i < glyph.point_count; ++i) {
    const stroke_point& p = font.points[glyph.first_point + i];
    const int x = pen_x + scaled(p.x, m, d), y = baseline + scaled(p.y, m, d);
    // A point that starts a stroke only moves the pen. The first point of a glyph must be one, or
    // a line would run from the screen's corner. Line thickness does not affect text.
    if (p.starts_stroke == 0) thin_line(last_x, last_y, x, y, current.color);
    last_x = x;
    last_y = y;
  }
}

}  // namespace

// Resets only this module's state; the machine's framebuffer, mode and texts are untouched.
void reset_graphics_settings() {
  current = settings{};
  graphics_open = false;
  pixels_drawn = true;
}

void set_pixels_drawn(bool drawn) {
  pixels_drawn = drawn;
}

int16_t registerfarbgidriver(const bgi_driver&) {
  return 0;
}
int16_t registerfarbgifont(const bgi_font& font) {
  return font.number;
}

// On failure the driver number is set to -2 and the machine's screen is left alone. On success the
// mode is VGA high resolution whatever was asked for; either pointer may be null.
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char*) {
  constexpr int16_t not_detected = -2;
  if (!current_presenter().can_open_graphics()) {
    graphics_open = false;
    if (graphdriver != nullptr) *graphdriver = not_detected;
    return;
  }
  if (graphdriver != nullptr) *graphdriver = VGA;
  if (graphmode != nullptr) *graphmode = VGAHI;
  graphics_open = true;
  current = settings{};
  machine& m = the_machine();
  std::memset(m.framebuffer, 0, sizeof m.framebuffer);
  m.background_color = 0;
  m.texts.clear();
  m.mode = display_mode::graphics;
  note_screen_cleared();
  // The memset above bypasses plot, so the whole screen has to be marked here.
  mark_pixels_changed(0, 0, screen_width - 1, screen_height - 1);
}

// Needs an open screen, so a second close ends the program. The list of texts stays until the next
// initgraph.
void closegraph() {
  require_graphics();
  graphics_open = false;
  the_machine().mode = display_mode::text;
  note_screen_cleared();
  mark_text_changed();
}

void setbkcolor(int16_t color) {
  require_graphics();
  the_machine().background_color = static_cast<uint8_t>(color & max_color);
  // No pixel value changes, but those holding 0 now show another colour, so everything needs
  // presenting again.
  mark_pixels_changed(0, 0, screen_width - 1, screen_height - 1);
}

void setcolor(int16_t color) {
  require_graphics();
  current.color = static_cast<uint8_t>(color & max_color);
}

void settextstyle(int16_t font, int16_t, int16_t charsize) {
  require_graphics();
  current.font = font;
  current.size = charsize;
}

void settextjustify(int16_t horiz, int16_t vert) {
  require_graphics();
  current.horizontal = horiz;
  current.vertical = vert;
}

void setfillstyle(int16_t pattern, int16_t color) {
  require_graphics();
  // plot_fill indexes the pattern table without a check, so an unknown pattern must become solid
  // here.
  current.fill_pattern = pattern >= 0 && pattern < fill_pattern_count ? pattern : SOLID_FILL;
  current.fill_color = static_cast<uint8_t>(color & max_color);
}

void setlinestyle(int16_t, uint16_t, int16_t thickness) {
  require_graphics();
  current.thickness = thickness == THICK_WIDTH ? THICK_WIDTH : NORM_WIDTH;
}

int16_t textwidth(const char* text) {
  require_graphics();
  return static_cast<int16_t>(text_width(stroke_font_for(current.font), text, text_ratio()));
}

void outtextxy(int16_t x, int16_t y, const char* text) {
  require_graphics();
  if (text[0] == '\0') return;
  const stroke_font& font = stroke_font_for(current.font);
  const ratio r = text_ratio();
  const int width = text_width(font, text, r);
  const int height = (font.capital_height + font.descender) * r.m / r.d;

  int pen_x = x;
  // For a width of 100 centred on x = 320, the pen starts at 320 - 49 = 271.
  if (current.horizontal == CENTER_TEXT) pen_x = x - (width / 2 - 1);
  if (current.horizontal == RIGHT_TEXT) pen_x = x - width;
  int baseline = y;
  // With bottom justification, or any other value, the baseline stays at y itself.
  if (current.vertical == TOP_TEXT) baseline = y + height;
  if (current.vertical == CENTER_TEXT) baseline = y + height / 2;

  // Recorded before the pixel check so the list of texts stays right with pixels off.
  note_text(x, y, text,
            {pen_x, pen_x + width - 1, baseline - font.capital_height * r.m / r.d, baseline,
             baseline + font.descender * r.m / r.d});
  if (skips_pixels()) return;
  for (const char* c = text; *c != '\0'; ++c) {
    const stroke_glyph& glyph = stroke_glyph_for(font, *c);
    draw_glyph(font, glyph, pen_x, baseline, r);
    pen_x += glyph.advance * r.m / r.d;
  }
}

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  require_graphics();
  if (skips_pixels()) return;
  fill_rectangle(left, top, right, bottom);
}

void bar3d(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t depth,
           int16_t topflag) {
  require_graphics();
  if (skips_pixels()) return;
  // Filled first, so that the outline is drawn over the edges of the fill.
  fill_rectangle(left, top, right, bottom);
  outline_rectangle(left, top, right, bottom);
  // The depth edges climb three quarters of the depth: 20 across goes 15 up.
  const int rise = 3 * depth / 4;
  styled_line(right, bottom, right + depth, bottom - rise);
  styled_line(right + depth, bottom - rise, right + depth, top - rise);
  if (topflag == 0) return;
  styled_line(right + depth, top - rise, left + depth, top - rise);
  styled_line(left + depth, top - rise, left, top);
  styled_line(right, top, right + depth, top - rise);
}

void pieslice(int16_t x, int16_t y, int16_t stangle, int16_t endangle, int16_t radius) {
  require_graphics();
  if (skips_pixels()) return;
  int from = stangle % 360, to = endangle % 360;
  if (from < 0) from += 360;
  if (to < 0) to += 360;
  // Makes the sweep run forwards: 300 to 30 becomes 300 to 390, and 0 to 360, first reduced to 0
  // to 0, becomes a full turn.
  if (to <= from) to += 360;
  const int r = radius;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy > r * r) continue;
      // The centre has no direction of its own, so it is filled whatever the sweep.
      if ((dx != 0 || dy != 0) && !in_sweep(angle_of(dx, dy), from, to)) continue;
      plot_fill(x + dx, y + dy);
    }
  }
  styled_circle(x, y, r, from, to);
  for (int angle : {from, to}) {
    const int ex = x + static_cast<int>(std::lround(r * std::cos(angle * degrees_to_radians)));
    const int ey = y - static_cast<int>(std::lround(r * std::sin(angle * degrees_to_radians)));
    styled_line(x, y, ex, ey);
  }
}

void circle(int16_t x, int16_t y, int16_t radius) {
  require_graphics();
  if (skips_pixels()) return;
  styled_circle(x, y, radius, 0, 360);
}

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  require_graphics();
  if (skips_pixels()) return;
  styled_line(x1, y1, x2, y2);
}

}  // namespace pc
