// Builds the program's icons from the clock picture its own title screen draws, so that the icon
// never drifts from the program: runs the title screen in the scripted world, cuts the clock out
// of the framebuffer, and writes it centred on a square transparent canvas as PNGs of the given
// sizes (box-filtered) and as an SVG of its pixels. A maskable icon, which a phone's home screen
// cuts to a shape of its own, is the clock inside the circle every such shape keeps, on the title
// screen's background out to the edges.
//
// usage: make_icon OUTPUT_DIR [maskable-]SIZE...   writes OUTPUT_DIR/SIZE.png or
//                                                  OUTPUT_DIR/maskable-SIZE.png for each size,
//                                                  and OUTPUT_DIR/scalable.svg
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "machine.h"
#include "picture.h"
#include "scripted.h"
#include "title_screen.h"

namespace {

constexpr int64_t some_calendar_second = 1'700'000'000;
constexpr int64_t key_after_wait_ms = 3000;

// The clock stands alone in this band: the title ends above it, "by" begins below it.
constexpr int band_top = 110, band_bottom = 300;

struct rgba {
  uint8_t r, g, b, a;
};

struct image {
  int side = 0;
  std::vector<rgba> pixels;  // row by row
  rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * side + x]; }
  const rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * side + x]; }
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_icon: %s\n", why.c_str());
  std::exit(1);
}

bool same(pc::rgb a, pc::rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

scripted::picture title_screen_picture() {
  scripted::begin(some_calendar_second);
  scripted::key_at(key_after_wait_ms, 'k');
  scripted::picture shown;
  scripted::on_present([&shown] {
    if (pc::the_machine().mode == pc::display_mode::graphics) {
      shown = scripted::graphics_picture();
    }
  });
  const scripted::outcome how = scripted::run(show_title_screen);
  scripted::on_present(nullptr);
  if (how.how != scripted::ending::exit || scripted::elapsed_ms() != key_after_wait_ms) {
    fail("the title screen did not wait for its key: " + scripted::describe(how));
  }
  if (shown.width != pc::screen_width) fail("the title screen showed no picture");
  return shown;
}

// The smallest box holding every pixel of the band that is not the background; the band's own
// edges must stay clear, or the clock would be cut.
struct box {
  int x0, y0, x1, y1;
};
box clock_box(const scripted::picture& screen, pc::rgb background) {
  box b{screen.width, band_bottom, -1, -1};
  for (int y = band_top; y < band_bottom; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (same(screen.at(x, y), background)) continue;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
  }
  if (b.x1 < 0) fail("no clock picture between the title and the credit");
  if (b.y0 == band_top || b.y1 == band_bottom - 1 || b.x0 == 0 || b.x1 == screen.width - 1) {
    fail("the clock picture reaches the edge of the band it is cut from");
  }
  return b;
}

// The clock on its canvas, and the title screen's background colour it was cut from.
struct clock_icon {
  image clock;
  pc::rgb background;
};

// The clock on a square canvas with a margin. The background around the clock is transparent;
// where it shows through inside the clock's outlines (the open side and top of the case) it
// stays, since the title screen shows it there too.
image clock_on_canvas(const scripted::picture& screen, pc::rgb background) {
  const box b = clock_box(screen, background);
  const int width = b.x1 - b.x0 + 1, height = b.y1 - b.y0 + 1;
  const int margin = std::max(width, height) / 16;
  image out;
  out.side = std::max(width, height) + 2 * margin;
  out.pixels.assign(static_cast<size_t>(out.side) * out.side, rgba{0, 0, 0, 0});
  const int left = (out.side - width) / 2, top = (out.side - height) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const pc::rgb c = screen.at(b.x0 + x, b.y0 + y);
      out.at(left + x, top + y) = {c.r, c.g, c.b, 255};
    }
  }
  // The outlines are 8-connected lines, so a 4-connected fill from outside cannot cross them.
  const rgba shown_background{background.r, background.g, background.b, 255};
  auto is_background = [&](int x, int y) {
    const rgba& p = out.at(x, y);
    return p.a == 255 && p.r == shown_background.r && p.g == shown_background.g &&
           p.b == shown_background.b;
  };
  std::vector<std::pair<int, int>> pending;
  for (int x = left; x < left + width; ++x)
    pending.insert(pending.end(), {{x, top}, {x, top + height - 1}});
  for (int y = top; y < top + height; ++y)
    pending.insert(pending.end(), {{left, y}, {left + width - 1, y}});
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x < left || y < top || x >= left + width || y >= top + height || !is_background(x, y)) {
      continue;
    }
    out.at(x, y) = {0, 0, 0, 0};
    pending.insert(pending.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return out;
}

// How much of each source pixel along one axis falls into each output pixel.
std::vector<std::vector<std::pair<int, double>>> box_weights(int from, int to) {
  std::vector<std::vector<std::pair<int, double>>> weights(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double start = i * step, end = (i + 1) * step;
    for (int s = static_cast<int>(start); s < from && s < end; ++s) {
      const double overlap = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
      if (overlap > 1e-9) weights[static_cast<size_t>(i)].push_back({s, overlap});
    }
  }
  return weights;
}

uint8_t to_byte(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// An area-weighted box filter with premultiplied alpha, so that transparent pixels lend no colour
// to the edges.
image scaled(const image& source, int side) {
  const auto weights = box_weights(source.side, side);
  image out;
  out.side = side;
  out.pixels.resize(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      double r = 0, g = 0, b = 0, a = 0, area = 0;
      for (const auto& [sy, wy] : weights[static_cast<size_t>(y)]) {
        for (const auto& [sx, wx] : weights[static_cast<size_t>(x)]) {
          const rgba& p = source.at(sx, sy);
          const double w = wx * wy, wa = w * p.a / 255.0;
          r += wa * p.r;
          g += wa * p.g;
          b += wa * p.b;
          a += wa;
          area += w;
        }
      }
      out.at(x, y) =
          a > 0 ? rgba{to_byte(r / a), to_byte(g / a), to_byte(b / a), to_byte(255.0 * a / area)}
                : rgba{0, 0, 0, 0};
    }
  }
  return out;
}

// A maskable icon keeps what lies inside the circle of 4/5 of its side about its centre; the
// clock's square canvas, its corners on that circle, is the largest that fits.
constexpr double maskable_safe_diameter = 0.8;

// The clock scaled into the safe circle of an opaque square of the title screen's background.
image maskable(const clock_icon& icon, int side) {
  const int inner = static_cast<int>(side * maskable_safe_diameter / std::sqrt(2.0));
  const image clock = scaled(icon.clock, inner);
  const pc::rgb ground = icon.background;
  image out;
  out.side = side;
  out.pixels.assign(static_cast<size_t>(side) * side, rgba{ground.r, ground.g, ground.b, 255});
  const int at = (side - inner) / 2;
  const auto over = [](uint8_t top, uint8_t under, uint8_t alpha) {
    return to_byte((top * alpha + under * (255 - alpha)) / 255.0);
  };
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      const rgba& p = clock.at(x, y);
      out.at(at + x, at + y) = {over(p.r, ground.r, p.a), over(p.g, ground.g, p.a),
                                over(p.b, ground.b, p.a), 255};
    }
  }
  return out;
}

bool write_png(const image& picture, const std::string& path) {
  static_assert(sizeof(rgba) == 4);
  return scripted::write_png_pixels(path, picture.side, picture.side, true,
                                    reinterpret_cast<const uint8_t*>(&picture.at(0, 0)));
}

std::string hex(const rgba& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// One rectangle per run of equal pixels, runs that repeat on the rows below merged into one; the
// canvas's pixels are the SVG's units, so it scales to any size and shows the same pixels.
bool write_svg(const image& picture, const std::string& path) {
  struct rect {
    int x, y, width, height;
    std::string color;
  };
  std::vector<rect> done;
  std::map<std::tuple<int, int, std::string>, rect> open;  // by x, width and colour
  for (int y = 0; y <= picture.side; ++y) {
    std::map<std::tuple<int, int, std::string>, rect> still_open;
    for (int x = 0; y < picture.side && x < picture.side;) {
      const rgba& c = picture.at(x, y);
      int end = x + 1;
      while (end < picture.side &&
             std::tie(picture.at(end, y).r, picture.at(end, y).g, picture.at(end, y).b,
                      picture.at(end, y).a) == std::tie(c.r, c.g, c.b, c.a)) {
        ++end;
      }
      if (c.a != 0) {
        const auto key = std::make_tuple(x, end - x, hex(c));
        auto found = open.find(key);
        if (found != open.end()) {
          ++found->second.height;
          still_open.insert(*found);
          open.erase(found);
        } else {
          still_open.insert({key, rect{x, y, end - x, 1, hex(c)}});
        }
      }
      x = end;
    }
    for (auto& [key, r] : open) done.push_back(r);
    open = std::move(still_open);
  }
  image painted;
  painted.side = picture.side;
  painted.pixels.assign(picture.pixels.size(), rgba{0, 0, 0, 0});
  for (const rect& r : done) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) painted.at(x, y) = picture.at(r.x, r.y);
    }
  }
  const auto differs = [](const rgba& a, const rgba& b) {
    return std::tie(a.r, a.g, a.b, a.a) != std::tie(b.r, b.g, b.b, b.a);
  };
  if (!std::equal(painted.pixels.begin(), painted.pixels.end(), picture.pixels.begin(),
                  [&](const rgba& a, const rgba& b) { return !differs(a, b); })) {
    fail("the SVG's rectangles do not give back the picture");
  }
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << picture.side << "\" height=\""
      << picture.side << "\" viewBox=\"0 0 " << picture.side << ' ' << picture.side
      << "\" shape-rendering=\"crispEdges\">\n";
  std::sort(done.begin(), done.end(),
            [](const rect& a, const rect& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
  for (const rect& r : done) {
    out << "<rect x=\"" << r.x << "\" y=\"" << r.y << "\" width=\"" << r.width << "\" height=\""
        << r.height << "\" fill=\"" << r.color << "\"/>\n";
  }
  out << "</svg>\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: make_icon OUTPUT_DIR [maskable-]SIZE...");
  const std::string dir = argv[1];
  const scripted::picture screen = title_screen_picture();
  const pc::rgb background = screen.at(0, band_top);
  const clock_icon icon = {clock_on_canvas(screen, background), background};
  constexpr std::string_view maskable_prefix = "maskable-";
  for (int i = 2; i < argc; ++i) {
    std::string_view name = argv[i];
    const bool is_maskable = name.starts_with(maskable_prefix);
    if (is_maskable) name.remove_prefix(maskable_prefix.size());
    // NOLINTNEXTLINE(cert-err34-c): what is not a size reads 0, which the next line refuses.
    const int side = std::atoi(std::string(name).c_str());
    if (side <= 0) fail(std::string("not a size: ") + argv[i]);
    const std::string path = dir + "/" + argv[i] + ".png";
    const image picture = is_maskable ? maskable(icon, side) : scaled(icon.clock, side);
    if (!write_png(picture, path)) fail("cannot write " + path);
  }
  if (!write_svg(icon.clock, dir + "/scalable.svg")) fail("cannot write " + dir + "/scalable.svg");
}
