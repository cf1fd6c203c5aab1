// Turns two Hershey fonts (JHF files) into the C++ source of the program's stroke fonts:
//   make_stroke_fonts <rowmant.jhf> <gothiceng.jhf> <output.cpp>
// The output defines pc::triplex_stroke_font and pc::gothic_stroke_font for printable ASCII, in
// the design units and subunits of stroke_font.h. The same input always gives the same output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int subunits = 16;  // must match pc::stroke_subunits
constexpr int first_char = ' ';
constexpr int last_char = '~';
constexpr int jhf_record_count = 96;  // ASCII 32 to 127, in order
constexpr char jhf_origin = 'R';
constexpr char capital_sample = 'H';
constexpr int side_bearing = 2;  // typical gap between a Hershey glyph's strokes and its bounds

struct hershey_point {
  int x, y;
  bool starts_stroke;
};

struct hershey_glyph {
  int left, right;
  std::vector<hershey_point> points;
};

struct font_metrics {
  const char* symbol;  // C++ name of the font record
  const char* name;
  int capital_height;
  int descender;
  int digit_advance;  // also the minus sign's
  int colon_advance;
};

constexpr font_metrics triplex_metrics{"triplex", "TRIP", 24, 7, 21, 7};
constexpr font_metrics gothic_metrics{"gothic", "GOTH", 25, 7, 21, 8};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_stroke_fonts: %s\n", message.c_str());
  std::exit(1);
}

// Records may wrap onto following lines, so line ends are dropped and the text read by counts.
std::vector<hershey_glyph> read_jhf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot read ") + path);
  std::string text;
  for (char c : std::string(std::istreambuf_iterator<char>(in), {}))
    if (c != '\n' && c != '\r') text += c;

  std::vector<hershey_glyph> glyphs;
  std::size_t at = 0;
  while (at < text.size() && glyphs.size() < jhf_record_count) {
    if (at + 10 > text.size()) fail(std::string("truncated record in ") + path);
    // NOLINTNEXTLINE(cert-err34-c): a count that is no number reads 0, which is refused below.
    const int pair_count = std::atoi(text.substr(at + 5, 3).c_str());
    at += 8;
    if (pair_count < 1 || at + 2 * static_cast<std::size_t>(pair_count) > text.size())
      fail(std::string("bad vertex count in ") + path);
    hershey_glyph glyph{text[at] - jhf_origin, text[at + 1] - jhf_origin, {}};
    bool pen_up = true;
    for (int i = 1; i < pair_count; ++i) {
      const char cx = text[at + 2 * static_cast<std::size_t>(i)];
      const char cy = text[at + 2 * static_cast<std::size_t>(i) + 1];
      if (cx == ' ' && cy == jhf_origin) {
        pen_up = true;
        continue;
      }
      glyph.points.push_back({cx - jhf_origin, cy - jhf_origin, pen_up});
      pen_up = false;
    }
    at += 2 * static_cast<std::size_t>(pair_count);
    // Debian's rowmant.jhf gives 'J' the bounds "JJ", no width at all, which would let it run into
    // the next letter; such bounds are taken from the strokes instead.
    if (glyph.right <= glyph.left && !glyph.points.empty()) {
      glyph.left = glyph.right = glyph.points.front().x;
      for (const hershey_point& p : glyph.points) {
        if (p.x < glyph.left) glyph.left = p.x;
        if (p.x > glyph.right) glyph.right = p.x;
      }
      glyph.left -= side_bearing;
      glyph.right += side_bearing;
    }
    glyphs.push_back(std::move(glyph));
  }
  if (glyphs.size() != jhf_record_count)
    fail(std::string("expected ") + std::to_string(jhf_record_count) + " glyphs in " + path);
  return glyphs;
}

// Rounds num / den to the nearest integer, halves away from zero; den > 0.
int divide_rounded(long num, long den) {
  const long q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
  return static_cast<int>(q);
}

// For comments in the output, where a backslash would join the next line on.
std::string char_label(int c) {
  if (c == ' ') return "space";
  if (c == '\\') return "backslash";
  return std::string(1, static_cast<char>(c));
}

struct output_glyph {
  int advance;
  int first_point;
  int point_count;
};

struct output_point {
  int x, y;
  bool starts_stroke;
};

std::string font_source(const font_metrics& metrics, const std::vector<hershey_glyph>& hershey) {
  const hershey_glyph& sample = hershey[capital_sample - first_char];
  if (sample.points.empty()) fail("the capital sample glyph has no strokes");
  int top = sample.points.front().y;
  int baseline = top;
  for (const hershey_point& p : sample.points) {
    if (p.y < top) top = p.y;
    if (p.y > baseline) baseline = p.y;
  }
  // Scale factor capital_height / source_capital, kept as a fraction so the output is exact.
  const long source_capital = baseline - top;
  if (source_capital <= 0) fail("the capital sample glyph has no height");
  const long scale_num = metrics.capital_height;

  std::vector<output_glyph> glyphs;
  std::vector<output_point> points;
  for (int c = first_char; c <= last_char; ++c) {
    const hershey_glyph& g = hershey[static_cast<std::size_t>(c - first_char)];
    const bool is_digit_cell = (c >= '0' && c <= '9') || c == '-';
    int advance = 0;
    // x is placed as (2 * x - origin2) * scale / 2 + offset, so a centre on a half unit stays
    // exact.
    long origin2 = 0;
    long offset = 0;
    if (is_digit_cell || c == ':') {
      advance = is_digit_cell ? metrics.digit_advance : metrics.colon_advance;
      // The strokes, not the Hershey bounds, are centred: Gothic '4' sits off its cell's centre
      // and would cross the edge of its fixed advance.
      const auto [least, most] = std::minmax_element(
          g.points.begin(), g.points.end(),
          [](const hershey_point& a, const hershey_point& b) { return a.x < b.x; });
      origin2 = g.points.empty() ? g.left + g.right : least->x + most->x;
      offset = static_cast<long>(advance) * subunits / 2;
    } else {
      advance = divide_rounded((g.right - g.left) * scale_num, source_capital);
      origin2 = 2L * g.left;
    }
    const int first = static_cast<int>(points.size());
    for (const hershey_point& p : g.points) {
      const int x = static_cast<int>(
          offset + divide_rounded((2L * p.x - origin2) * scale_num * subunits, 2 * source_capital));
      const int y = divide_rounded((p.y - baseline) * scale_num * subunits, source_capital);
      points.push_back({x, y, p.starts_stroke});
    }
    glyphs.push_back({advance, first, static_cast<int>(points.size()) - first});
  }
  if (points.size() > std::size_t{UINT16_MAX}) fail("too many points for the glyph table");

  std::ostringstream out;
  out << "// " << metrics.name << ": Hershey capital " << source_capital << " (top " << top
      << ", baseline " << baseline << ") scaled to " << metrics.capital_height << ".\n";
  out << "const stroke_point " << metrics.symbol << "_points[] = {\n";
  for (int c = first_char; c <= last_char; ++c) {
    const output_glyph& g = glyphs[static_cast<std::size_t>(c - first_char)];
    if (g.point_count == 0) continue;
    out << "    // " << char_label(c) << "\n   ";
    for (int i = g.first_point; i < g.first_point + g.point_count; ++i) {
      const output_point& p = points[static_cast<std::size_t>(i)];
      out << " {" << p.x << ", " << p.y << ", " << (p.starts_stroke ? 1 : 0) << "},";
    }
    out << "\n";
  }
  out << "};\n\n";
  out << "const stroke_glyph " << metrics.symbol << "_glyphs[] = {\n";
  for (int c = first_char; c <= last_char; ++c) {
    const output_glyph& g = glyphs[static_cast<std::size_t>(c - first_char)];
    out << "    {" << g.advance << ", " << g.first_point << ", " << g.point_count << "},  // "
        << char_label(c) << "\n";
  }
  out << "};\n\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_stroke_fonts <rowmant.jhf> <gothiceng.jhf> <output.cpp>\n");
    return 2;
  }
  const font_metrics all_metrics[] = {triplex_metrics, gothic_metrics};
  const std::vector<hershey_glyph> sources[] = {read_jhf(argv[1]), read_jhf(argv[2])};

  std::ostringstream out;
  out << "// Generated by make_stroke_fonts from the Hershey fonts " << argv[1] << " and "
      << argv[2] << ". Do not edit.\n"
      << "#include \"stroke_font.h\"\n\n"
      << "namespace pc {\n\n"
      << "namespace {\n\n";
  for (std::size_t i = 0; i < std::size(all_metrics); ++i)
    out << font_source(all_metrics[i], sources[i]);
  out << "}  // namespace\n\n";
  for (const font_metrics& metrics : all_metrics) {
    out << "extern const stroke_font " << metrics.symbol << "_stroke_font;\n"
        << "const stroke_font " << metrics.symbol << "_stroke_font = {\"" << metrics.name << "\", "
        << metrics.capital_height << ", " << metrics.descender << ", " << metrics.symbol
        << "_glyphs, " << metrics.symbol << "_points};\n";
  }
  out << "\n}  // namespace pc\n";

  const std::string path = argv[3];
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot write " + path);
  return 0;
}
