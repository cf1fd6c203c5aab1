/*
 * Draws the machine's screen into ncurses cells and records the look each cell was last given, so
 * that a redraw hands over only cells that differ. Colours are set up first, since pair numbers
 * depend on their count; clear_screen then sizes the record and has to run again after a change of
 * size. Text and message go cell by cell through put_cell. The graphics screen is shrunk to dots,
 * may get a large readout painted in, is overlaid with words, and then goes the same way.
 */
#include "terminal_screen.h"

// As macros, curses names such as move and clear would also rewrite std::move and the vectors'
// clear() below.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "terminal_look.h"
#include "terminal_readout.h"
#include "terminal_scale.h"
#include "terminal_words.h"

namespace pc {

namespace {

constexpr uint8_t message_color = 7;
constexpr terminal_look blank_look = {U' ', 0, 0, false, false};

struct screen_state {
  int colors = dark_color_count;
  int columns = 0, lines = 0;
  std::vector<terminal_look> shown;  // what each cell was last given
  // 1 shown, 0 hidden, -1 unknown; -1 equals neither request, so the next show_cursor always
  // reaches ncurses.
  int cursor_state = -1;
  scaled_picture scaled;
  large_readout readout;            // painted over `scaled`
  std::vector<picture_word> words;  // written over the picture
  std::vector<size_t> worded;       // the picture's cells they stand on or clear
};

screen_state s;

// Colour pairs are numbered background x colours + foreground, in the terminal's colours; pair
// 0, black on black, is the terminal's default as far as this program is concerned.
short pair_number(int foreground, int background) {
  // With 16 colours, foreground 7 on background 1 is pair 1 * 16 + 7 = 23, and the largest is 255.
  return static_cast<short>(background * s.colors + foreground);
}

// Drops cells outside the terminal, so callers need not clip, and cells whose recorded look is
// already this one. A cell written without going through here would leave the record wrong.
void put_cell(int y, int x, const terminal_look& look) {
  if (y < 0 || x < 0 || y >= s.lines || x >= s.columns) return;
  terminal_look& shown = s.shown[static_cast<size_t>(y) * s.columns + x];
  if (shown == look) return;
  shown = look;
  const wchar_t text[2] = {static_cast<wchar_t>(look.character), L'\0'};
  const attr_t attributes = (look.bold ? A_BOLD : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL);
  cchar_t c{};
  setcchar(&c, text, attributes, pair_number(look.foreground, look.background), nullptr);
  mvadd_wch(y, x, &c);
}

void show_cursor(bool visible) {
  const int state = visible ? 1 : 0;
  if (state == s.cursor_state) return;
  s.cursor_state = state;
  curs_set(state);
}

}  // namespace

void set_up_screen_colors(int colors) {
  s.colors = colors;
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int background = 0; background < colors; ++background) {
    for (int foreground = 0; foreground < colors; ++foreground) {
      // init_pair cannot set pair 0; assume_default_colors has made it black on black.
      if (foreground == 0 && background == 0) continue;
      init_pair(pair_number(foreground, background), static_cast<short>(foreground),
                static_cast<short>(background));
    }
  }
}

void clear_screen(int columns, int lines, bool unknown) {
  erase();
  if (unknown) clearok(curscr, TRUE);
  s.columns = columns;
  s.lines = lines;
  // Matches what erase leaves, so a blank cell needs no write. The shrunk picture is not reset
  // here, so the next draw_cells needs `whole` to fill the terminal again.
  s.shown.assign(static_cast<size_t>(columns) * lines, blank_look);
}

void draw_message() {
  const std::string needed = std::to_string(least_columns) + " x " + std::to_string(least_lines);
  const std::string now = std::to_string(s.columns) + " x " + std::to_string(s.lines);
  const std::string message[] = {"The terminal is too small.", "Needed: " + needed, "Now: " + now,
                                 "Enlarge it to see the program,", "or press Ctrl-C to quit."};
  const int count = static_cast<int>(std::size(message));
  const int top = std::max(0, (s.lines - count) / 2);
  for (int i = 0; i < count && top + i < s.lines; ++i) {
    const std::string& line = message[i];
    const int length = std::min(static_cast<int>(line.size()), s.columns);
    const int left = (s.columns - length) / 2;
    for (int j = 0; j < length; ++j) {
      put_cell(
          top + i, left + j,
          character_look(static_cast<unsigned char>(line[j]), message_color, 0, false, s.colors));
    }
  }
  show_cursor(false);
}

void draw_text(const machine& m, const text_view& view, int cursor_row, bool unicode) {
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      put_cell(view.top + row, view.left + column,
               text_cell_look(m.cells[view.first_row + row][column], unicode, s.colors));
    }
  }
  const int column = std::clamp(m.cursor_column, 0, text_columns - 1);
  show_cursor(m.cursor_visible);
  move(view.top + cursor_row - view.first_row, view.left + column);
}

void draw_cells(const machine& m, cell_style style, bool unicode, bool whole) {
  show_cursor(false);
  const dots_per_cell dots = dots_of(style);
  const cell_area area = picture_area(s.columns, s.lines, dots.across, dots.down);
  const int dots_across = area.columns * dots.across, dots_down = area.rows * dots.down;
  const source_picture source{&m.framebuffer[0][0], screen_width, screen_height,
                              m.background_color};
  const dirty_box changed = take_dirty_box();
  std::vector<picture_word> words = lay_out_words(m, area.columns, area.rows, unicode);
  // The cells whose dots were shrunk again; only those and the words' can look different.
  target_box redone = {0, 0, dots_across - 1, dots_down - 1};
  // Widens a box to the smallest that holds both: {0, 0, 9, 9} and {20, 4, 29, 7} give {0, 0, 29,
  // 9}. An empty box adds nothing, and an empty target is replaced, so that its corner at 0 does
  // not stretch the result.
  const auto grow = [](target_box& box, const target_box& more) {
    if (more.x0 > more.x1 || more.y0 > more.y1) return;
    if (box.x0 > box.x1 || box.y0 > box.y1) {
      box = more;
      return;
    }
    box = {std::min(box.x0, more.x0), std::min(box.y0, more.y0), std::max(box.x1, more.x1),
           std::max(box.y1, more.y1)};
  };
  // Only the dot counts are compared, so a change of style or a cleared terminal has to come with
  // `whole`.
  if (whole || s.scaled.width != dots_across || s.scaled.height != dots_down) {
    downscale(source, s.scaled, dots_across, dots_down);
    // The full shrink has overwritten the old readout and every cell is put again, so nothing is
    // left to restore; the old word places may also belong to a picture of another width.
    s.readout = {};
    s.words.clear();
    s.worded.clear();
  } else if (!changed.empty()) {
    redone = downscale_changed(source, s.scaled, changed.x0, changed.y0, changed.x1, changed.y1);
  } else if (words != s.words) {
    // Only the words changed: the box starts empty, and their cells are put by the last loop.
    redone = {0, 0, -1, -1};
  } else {
    return;
  }
  if (enlarges_readout(style)) {
    const dirty_box& under = s.readout.source;
    if (!under.empty()) {
      // The old readout was painted into s.scaled itself, so the dots under it are shrunk again
      // from the source before the new one goes in; otherwise old digits could show beside it.
      grow(redone, downscale_changed(source, s.scaled, under.x0, under.y0, under.x1, under.y1));
    }
    s.readout = paint_large_readout(m, s.scaled, dots, words);
    grow(redone, s.readout.dots);
  }

  // What the words put over the picture: each cell they stand on or clear, by its place.
  const bool bright_backgrounds = s.colors == bright_color_count;
  const uint8_t background = palette_index(0, m.background_color);
  const size_t cell_count = static_cast<size_t>(area.columns) * area.rows;
  std::vector<std::optional<terminal_look>> over(cell_count);
  std::vector<size_t> worded;
  const auto cover = [&](int row, int column, const terminal_look& look) {
    if (row < 0 || column < 0 || row >= area.rows || column >= area.columns) return;
    const size_t at = static_cast<size_t>(row) * area.columns + column;
    if (!over[at]) worded.push_back(at);
    over[at] = look;
  };
  const terminal_look cleared =
      picture_cell_look(uniform_cell(background, bright_backgrounds), s.colors);
  // All clearing comes before the first character, so that one word's cleared cells cannot wipe
  // out a neighbour's characters.
  for (const picture_word& word : words) {
    for (int row = word.cleared.y0; row <= word.cleared.y1; ++row) {
      for (int column = word.cleared.x0; column <= word.cleared.x1; ++column) {
        cover(row, column, cleared);
      }
    }
  }
  for (const picture_word& word : words) {
    const uint8_t ink = palette_index(word.color, m.background_color);
    for (size_t i = 0; i < word.characters.size(); ++i) {
      cover(word.row, word.column + static_cast<int>(i),
            character_look(word.characters[i], ink, background, false, s.colors));
    }
  }

  const auto put = [&](int row, int column) {
    const size_t at = static_cast<size_t>(row) * area.columns + column;
    put_cell(area.top + row, area.left + column,
             over[at] ? *over[at]
                      : picture_cell_look(cell_of(style, s.scaled, column, row, m.background_color,
                                                  bright_backgrounds),
                                          s.colors));
  };
  if (redone.x0 <= redone.x1 && redone.y0 <= redone.y1) {
    // From dots to cells, corners included: at 2 dots down, dots 3 to 6 touch rows 1 to 3.
    for (int row = redone.y0 / dots.down; row <= redone.y1 / dots.down; ++row) {
      for (int column = redone.x0 / dots.across; column <= redone.x1 / dots.across; ++column) {
        put(row, column);
      }
    }
  }
  // The cells words stood on before, and stand on now.
  for (const std::vector<size_t>* cells : {&s.worded, &worded}) {
    // A place no longer covered falls back to the picture in put; one already put with the box
    // above is skipped by put_cell.
    for (const size_t at : *cells) {
      put(static_cast<int>(at / area.columns), static_cast<int>(at % area.columns));
    }
  }
  s.words = std::move(words);
  s.worded = std::move(worded);
}

void forget_cursor() {
  s.cursor_state = -1;
}

}  // namespace pc
