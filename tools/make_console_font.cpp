// Turns gzipped 8 x 16 Linux console fonts (PSF1 or PSF2 with a Unicode table) into the C++
// source of the text screen's font:
//   make_console_font <output.cpp> <font.psf.gz>...
// The output defines pc::console_font_glyphs, one 16-row glyph per byte of the PC's character
// set (code page 437, platform/tables/cp437.h), found through the fonts' Unicode tables. Each byte
// takes its glyph from the first font listed that has one, so later fonts only fill the gaps of
// earlier ones; a glyph a font draws two of the set's characters with counts for neither. A byte no
// font has a glyph for stops the build, naming the byte: the text screen never shows a
// replacement glyph. The same inputs always give the same output.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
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

// Shapes close enough to stand in for a character no font has, tried only after every font has
// been searched for the character itself.
struct stand_in {
  char32_t wanted;
  char32_t shown;
};
constexpr stand_in stand_ins[] = {
    {U'\u25BA', U'\u25B6'},  // black right-pointing pointer: black right-pointing triangle
    {U'\u25C4', U'\u25C0'},  // black left-pointing pointer: black left-pointing triangle
};

struct console_font {
  std::vector<std::vector<uint8_t>> glyphs;  // glyph_height rows of glyph_width bits
  std::map<char32_t, size_t> glyph_of;       // first glyph listed for each code point
  std::set<size_t> passed_over;              // glyphs not to be used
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
  size_t at = size_t{count} * bytes_per_glyph + offset;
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

// The character the PC shows for a byte. Byte 255 is the PC's blank; Unicode calls it a no-break
// space, which fonts may lack.
char32_t shown_character(int code) {
  return code == code_count - 1 ? U' ' : pc::cp437_to_unicode(static_cast<uint8_t>(code));
}

// A font may draw two different characters of the PC's set with one glyph (Spleen's single box
// lines also stand for the double ones). Such a glyph is passed over for both characters, so that
// a later font can tell them apart.
void pass_over_shared_glyphs(console_font& font) {
  std::map<size_t, std::set<char32_t>> characters_of;
  for (int code = 0; code < code_count; ++code) {
    const char32_t c = shown_character(code);
    const auto found = font.glyph_of.find(c);
    if (found != font.glyph_of.end()) characters_of[found->second].insert(c);
  }
  for (const auto& [glyph, characters] : characters_of) {
    if (characters.size() > 1) font.passed_over.insert(glyph);
  }
}

const std::vector<uint8_t>* find_glyph(const std::vector<console_font>& fonts, char32_t c) {
  for (const console_font& font : fonts) {
    const auto found = font.glyph_of.find(c);
    if (found != font.glyph_of.end() && font.passed_over.count(found->second) == 0) {
      return &font.glyphs[found->second];
    }
  }
  return nullptr;
}

const std::vector<uint8_t>* glyph_for(const std::vector<console_font>& fonts, char32_t c) {
  if (const std::vector<uint8_t>* glyph = find_glyph(fonts, c)) return glyph;
  for (const stand_in& candidate : stand_ins) {
    if (candidate.wanted == c) return find_glyph(fonts, candidate.shown);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: make_console_font <output.cpp> <font.psf.gz>...");
  std::vector<console_font> fonts;
  for (int i = 2; i < argc; ++i) {
    fonts.push_back(parse(read_gzip(argv[i])));
    pass_over_shared_glyphs(fonts.back());
  }

  std::string out;
  out += "// Generated by make_console_font; do not edit.\n";
  out += "#include <cstdint>\n\nnamespace pc {\n\n";
  out += "extern const uint8_t console_font_glyphs[256][16];\n";
  out += "\n";
  out += "const uint8_t console_font_glyphs[256][16] = {\n";
  char text[16];
  for (int code = 0; code < code_count; ++code) {
    const char32_t shown = shown_character(code);
    const std::vector<uint8_t>* glyph = glyph_for(fonts, shown);
    if (glyph == nullptr) {
      std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(shown));
      fail("no font has a glyph for byte " + std::to_string(code) + " (" + text + ")");
    }
    const std::vector<uint8_t>& rows = *glyph;
    out += "    {";
    for (int row = 0; row < glyph_height; ++row) {
      std::snprintf(text, sizeof text, "0x%02X%s", rows[row], row + 1 < glyph_height ? ", " : "");
      out += text;
    }
    std::snprintf(text, sizeof text, "},  // %d\n", code);
    out += text;
  }
  out += "};\n\n}  // namespace pc\n";

  std::ofstream file(argv[1], std::ios::binary);
  file << out;
  if (!file) fail(std::string("cannot write ") + argv[1]);
}
