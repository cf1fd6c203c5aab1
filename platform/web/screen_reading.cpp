/*
 * Turns the machine's screen into UTF-8 lines and picks those a screen reader should say now. Each
 * line carries a place, a text row or a packed graphics position, by which read_screen matches it
 * with what was last said there. The reader keeps the state between calls, and its said lines are
 * replaced only when something is said, so a held change stays pending.
 */
#include "screen_reading.h"

#include <algorithm>
#include <string_view>

#include "cp437.h"

namespace pc {

namespace {

using line = screen_reader::line;

constexpr uint64_t graphics_place = uint64_t{1} << 63;  // apart from every text row
constexpr std::string_view whole_minute = ":00";

// Three bytes reach U+FFFF, enough for the PC's character set: U+2588 becomes E2 96 88.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The PC's bytes as the characters it shows, without the blanks around them.
std::string shown_as_text(std::string_view bytes) {
  std::string out;
  for (char b : bytes) {
    const char32_t c = cp437_to_unicode(static_cast<uint8_t>(b));
    // A no-break space becomes a plain one so that the trimming below removes it too.
    append_utf8(out, c == U'\u00A0' ? U' ' : c);
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::vector<line> text_lines(const machine& m) {
  std::vector<line> lines;
  for (int row = 0; row < text_rows; ++row) {
    std::string bytes;
    for (const text_cell& cell : m.cells[row]) bytes += static_cast<char>(cell.character);
    std::string text = shown_as_text(bytes);
    // Blank rows are dropped, but the others keep their row number as their place, so a row that
    // empties does not shift the rest.
    if (!text.empty()) lines.push_back({static_cast<uint64_t>(row), std::move(text)});
  }
  return lines;
}

uint64_t place_of(const shown_text& t) {
  const auto field = [](int16_t v, int shift) {
    // Going through uint16_t keeps a negative coordinate within its 16 bits: -1 becomes FFFF
    // instead of filling the fields above it.
    return uint64_t{static_cast<uint16_t>(v)} << shift;
  };
  return graphics_place | field(t.x, 0) | field(t.y, 16) | field(t.horizontal, 32) |
         field(t.vertical, 48);
}

std::vector<line> graphics_lines(const machine& m) {
  std::vector<const shown_text*> texts;
  for (const shown_text& t : m.texts) texts.push_back(&t);
  // Texts at the same point keep their order in m.texts.
  std::stable_sort(texts.begin(), texts.end(), [](const shown_text* a, const shown_text* b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  std::vector<line> lines;
  for (const shown_text* t : texts) {
    std::string text = shown_as_text(t->text);
    if (!text.empty()) lines.push_back({place_of(*t), std::move(text)});
  }
  return lines;
}

// The colon is required, so a plain number such as "42" is no readout and is said at each change.
bool is_readout(std::string_view text) {
  return text.find(':') != std::string_view::npos &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '-'; });
}

bool on_whole_minute(std::string_view text) {
  return text.size() >= whole_minute.size() &&
         text.substr(text.size() - whole_minute.size()) == whole_minute;
}

// The result points into `lines` and holds only while that vector is unchanged.
const line* find_place(const std::vector<line>& lines, uint64_t place) {
  const auto at =
      std::find_if(lines.begin(), lines.end(), [&](const line& l) { return l.place == place; });
  return at == lines.end() ? nullptr : &*at;
}

}  // namespace

screen_reading read_screen(screen_reader& reader, const machine& m) {
  screen_reading reading;
  // An unchanged picture returns an empty reading, so its `whole` is empty even though the screen
  // is not.
  if (m.picture_version == reader.picture_version) return reading;
  reader.picture_version = m.picture_version;

  const std::vector<line> lines = m.mode == display_mode::text ? text_lines(m) : graphics_lines(m);
  for (const line& l : lines) reading.whole += l.text + '\n';
  reading.changed = reading.whole != reader.whole;
  reader.whole = reading.whole;

  std::vector<const line*> changed;
  bool held = true;
  for (const line& l : lines) {
    const line* said = find_place(reader.said, l.place);
    if (said != nullptr && said->text == l.text) continue;
    changed.push_back(&l);
    // One changed line that is new, is no readout or stands on a whole minute releases all the
    // changed lines.
    if (said == nullptr || !is_readout(l.text) || on_whole_minute(l.text)) held = false;
  }
  if (changed.empty() || held) {
    // A line gone from the screen is new when it comes back.
    std::erase_if(reader.said,
                  [&](const line& l) { return find_place(lines, l.place) == nullptr; });
    return reading;
  }
  for (const line* l : changed) reading.to_say += l->text + '\n';
  // Not reached while a readout is held: after "00:11:00" is said, "00:10:59" is still compared
  // with it, and a change of another line then says both.
  reader.said = lines;
  return reading;
}

}  // namespace pc
