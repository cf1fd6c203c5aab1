// Turns a gzipped 8 x 16 Linux console font (PSF1 or PSF2 with a Unicode table) into the C++
// source of the text screen's font:
//   make_console_font <font.psfu.gz> <output.cpp>
// The output defines pc::console_font_glyphs, one 16-row glyph per byte of the PC's character
// set (code page 437, platform/cp437.h), found through the font's Unicode table. A byte the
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

#include "cp437.h"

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
  out += "\n";
  out += "const uint8_t console_font_glyphs[256][16] = {\n";
  char text[16];
  for (int code = 0; code < code_count; ++code) {
    // Byte 255 is the PC's blank; Unicode calls it a no-break space, which fonts may lack.
    const char32_t shown =
        code == code_count - 1 ? U' ' : pc::cp437_to_unicode(static_cast<uint8_t>(code));
    const std::vector<uint8_t>& rows = glyph_for(font, shown);
    out += "    {";
    for (int row = 0; row < glyph_height; ++row) {
      std::snprintf(text, sizeof text, "0x%02X%s", rows[row], row + 1 < glyph_height ? ", " : "");
      out += text;
    }
    std::snprintf(text, sizeof text, "},  // %d\n", code);
    out += text;
  }
  out += "};\n\n}  // namespace pc\n";

  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file) fail(std::string("cannot write ") + argv[2]);
}
