// Turns a gzipped 8 x 16 Linux console font (PSF1 or PSF2 with a Unicode table) into the C++
// source of the text screen's font:
//   make_console_font <font.psfu.gz> <output.cpp>
// The output defines pc::console_font_glyphs, one 16-row glyph per byte of the PC's character
// set (code page 437), and pc::cp437_code_points, the Unicode character of each byte. A byte the
// font has no glyph for is drawn with the font's replacement glyph, else with '?'. The same input
// always gives the same output.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int code_count = 256;

constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf1_mode_512 = 0x01;
constexpr uint8_t psf1_mode_has_table = 0x02;
constexpr uint16_t psf1_separator = 0xFFFF;
constexpr uint16_t psf1_sequence_start = 0xFFFE;
constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t psf2_flag_has_table = 0x01;
constexpr uint8_t psf2_separator = 0xFF;
constexpr uint8_t psf2_sequence_start = 0xFE;

constexpr char32_t replacement_character = 0xFFFD;

// Code page 437 as the PC's screen shows it: the control bytes as their symbols, 0 and 255 blank.
constexpr char32_t cp437[code_count] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x0020,
};

// The code points the program's tables carry: cell byte 0 and 255 show blank but stand for
// themselves when typed characters are looked up.
constexpr char32_t table_entry(int code) {
  if (code == 0) return 0;
  if (code == code_count - 1) return 0x00A0;
  return cp437[code];
}

struct console_font {
  std::vector<std::vector<uint8_t>> glyphs;  // glyph_height rows of glyph_width bits
  std::map<char32_t, size_t> glyph_of;       // first glyph listed for each code point
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "make_console_font: %s\n", message.c_str());
  std::exit(1);
}

std::vector<uint8_t> read_gzip(const char* path) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) fail(std::string("cannot open ") + path);
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 14];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  const bool failed = got < 0;
  gzclose(file);
  if (failed) fail(std::string("cannot read ") + path);
  return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
         uint32_t{d[at + 3]} << 24;
}

// Decodes one UTF-8 character at d[at], moving at past it.
char32_t next_utf8(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  const uint8_t lead = d[at++];
  int extra = 0;
  char32_t value = lead;
  if (lead >= 0xF0) {
    extra = 3;
    value = lead & 0x07u;
  } else if (lead >= 0xE0) {
    extra = 2;
    value = lead & 0x0Fu;
  } else if (lead >= 0xC0) {
    extra = 1;
    value = lead & 0x1Fu;
  }
  for (; extra > 0 && at < end; --extra) value = value << 6 | (d[at++] & 0x3Fu);
  return value;
}

void take_glyphs(console_font& font, const std::vector<uint8_t>& d, size_t at, size_t count,
                 size_t bytes_per_glyph) {
  if (at + count * bytes_per_glyph > d.size()) fail("the font is cut short");
  for (size_t g = 0; g < count; ++g) {
    const uint8_t* rows = d.data() + at + g * bytes_per_glyph;
    font.glyphs.emplace_back(rows, rows + glyph_height);
  }
}

console_font parse_psf1(const std::vector<uint8_t>& d) {
  constexpr size_t header_size = 4;
  const uint8_t mode = d[2];
  const uint8_t height = d[3];
  if (height != glyph_height) fail("the font is not 8 x 16");
  if ((mode & psf1_mode_has_table) == 0) fail("the font has no Unicode table");
  const size_t count = (mode & psf1_mode_512) != 0 ? 512 : 256;
  console_font font;
  take_glyphs(font, d, header_size, count, height);
  size_t at = header_size + count * height;
  for (size_t g = 0; g < count && at + 1 < d.size(); ++g) {
    bool in_sequence = false;
    for (; at + 1 < d.size(); at += 2) {
      const uint16_t entry = static_cast<uint16_t>(d[at] | d[at + 1] << 8);
      if (entry == psf1_separator) break;
      if (entry == psf1_sequence_start) in_sequence = true;
      if (!in_sequence) font.glyph_of.emplace(entry, g);
    }
    at += 2;
  }
  return font;
}

console_font parse_psf2(const std::vector<uint8_t>& d) {
  constexpr size_t header_size = 32;
  if (d.size() < header_size) fail("the font is cut short");
  const uint32_t offset = le32(d, 8);
  const uint32_t flags = le32(d, 12);
  const uint32_t count = le32(d, 16);
  const uint32_t bytes_per_glyph = le32(d, 20);
  const uint32_t height = le32(d, 24);
  const uint32_t width = le32(d, 28);
  if (width != glyph_width || height != glyph_height || bytes_per_glyph != glyph_height) {
    fail("the font is not 8 x 16");
  }
  if ((flags & psf2_flag_has_table) == 0) fail("the font has no Unicode table");
  console_font font;
  take_glyphs(font, d, offset, count, bytes_per_glyph);
  size_t at = offset + size_t{count} * bytes_per_glyph;
  for (size_t g = 0; g < count && at < d.size(); ++g) {
    bool in_sequence = false;
    while (at < d.size() && d[at] != psf2_separator) {
      if (d[at] == psf2_sequence_start) {
        in_sequence = true;
        ++at;
        continue;
      }
      const char32_t c = next_utf8(d, at, d.size());
      if (!in_sequence) font.glyph_of.emplace(c, g);
    }
    ++at;
  }
  return font;
}

console_font parse(const std::vector<uint8_t>& d) {
  if (d.size() >= 4 && std::equal(psf2_magic, psf2_magic + 4, d.begin())) return parse_psf2(d);
  if (d.size() >= 4 && std::equal(psf1_magic, psf1_magic + 2, d.begin())) return parse_psf1(d);
  fail("not a PSF console font");
}

const std::vector<uint8_t>& glyph_for(const console_font& font, char32_t c) {
  for (char32_t wanted : {c, replacement_character, char32_t{'?'}}) {
    const auto found = font.glyph_of.find(wanted);
    if (found != font.glyph_of.end()) return font.glyphs[found->second];
  }
  fail("the font has neither the replacement character nor '?'");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: make_console_font <font.psfu.gz> <output.cpp>");
  const console_font font = parse(read_gzip(argv[1]));

  std::string out;
  out += "// Generated by make_console_font; do not edit.\n";
  out += "#include <cstdint>\n\nnamespace pc {\n\n";
  out += "extern const uint8_t console_font_glyphs[256][16];\n";
  out += "extern const char32_t cp437_code_points[256];\n\n";
  out += "const uint8_t console_font_glyphs[256][16] = {\n";
  char text[16];
  for (int code = 0; code < code_count; ++code) {
    const std::vector<uint8_t>& rows = glyph_for(font, cp437[code]);
    out += "    {";
    for (int row = 0; row < glyph_height; ++row) {
      std::snprintf(text, sizeof text, "0x%02X%s", rows[row], row + 1 < glyph_height ? ", " : "");
      out += text;
    }
    std::snprintf(text, sizeof text, "},  // %d\n", code);
    out += text;
  }
  out += "};\n\nconst char32_t cp437_code_points[256] = {\n";
  for (int code = 0; code < code_count; ++code) {
    std::snprintf(text, sizeof text, "%s0x%04X,", code % 8 == 0 ? "    " : " ",
                  static_cast<unsigned>(table_entry(code)));
    out += text;
    if (code % 8 == 7) out += "\n";
  }
  out += "};\n\n}  // namespace pc\n";

  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file) fail(std::string("cannot write ") + argv[2]);
}
