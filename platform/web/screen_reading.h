// The machine's screen as text, for a screen reader: the whole of what it shows, a line per text
// row or per graphics text (top to bottom, then left to right), and what is new since the reader
// last said it, to be said now.
//
// What is said is every line that is new or changed since it was last said, in screen order. A
// readout (a line of digits and colons, such as the countdown's HH:MM:SS) that changes alone is
// said only on its whole minutes (":00"): it is held otherwise, and said with the next change of
// any other line. Nothing is said twice. Plain and without side effects, so the tests build it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

namespace pc {

struct screen_reader {
  uint64_t picture_version = UINT64_MAX;  // the picture last read
  struct line {
    uint64_t place;  // a text row, or a graphics text's point and justification
    std::string text;
  };
  std::vector<line> said;  // each line on the screen as it was last said
  std::string whole;       // the screen as it was last read
};

struct screen_reading {
  bool changed = false;  // the screen shows something else since the last reading
  std::string whole;     // every line, each ended by '\n', in UTF-8
  std::string to_say;    // the lines to say now, each ended by '\n'; empty for nothing
};

screen_reading read_screen(screen_reader& reader, const machine& m);

}  // namespace pc
