#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "machine.h"
#include "presenter.h"
#include "run_watch.h"
#include "system.h"
#include "waits.h"

namespace pc {

namespace {

constexpr uint8_t blank = ' ';

// Console output writes in the current attribute; standard output, echoes of line input keep
// the attribute the cell already has.
enum class ink { current_attribute, cell_attribute };

void scroll_up() {
  machine& m = the_machine();
  for (int row = 1; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column)
      m.cells[row - 1][column] = m.cells[row][column];
  }
  for (auto& cell : m.cells[text_rows - 1]) cell = text_cell{blank, m.attribute};
}

void next_row() {
  machine& m = the_machine();
  if (++m.cursor_row == text_rows) {
    m.cursor_row = text_rows - 1;
    scroll_up();
  }
}

// Any byte, control codes too, as the character the PC shows for it.
void put_glyph(uint8_t c, ink how) {
  machine& m = the_machine();
  text_cell& cell = m.cells[m.cursor_row][m.cursor_column];
  cell.character = c;
  if (how == ink::current_attribute) cell.attribute = m.attribute;
  if (++m.cursor_column == text_columns) {
    m.cursor_column = 0;
    next_row();
  }
  mark_text_changed();
}

void put_char(uint8_t c, ink how) {
  machine& m = the_machine();
  switch (c) {
    case key_bell:
      current_presenter().bell();
      return;
    case key_backspace:
      if (m.cursor_column > 0) --m.cursor_column;
      break;
    case key_line_feed:
      next_row();
      break;
    case key_enter:
      m.cursor_column = 0;
      break;
    default:
      put_glyph(c, how);
      return;
  }
  mark_text_changed();
}

std::string format_text(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): set by va_copy above; the analyzer
  // loses track of it when the source is a va_list parameter.
  const int length = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

struct taken_key {
  uint8_t code;
  bool second_code;  // of a two-code key whose 0 an earlier read took
};

taken_key take_key() {
  note_activity();
  wait_for_key();
  machine& m = the_machine();
  const taken_key key = {m.keys.front(), m.front_is_second_code};
  m.keys.pop_front();
  note_key_read();
  m.front_is_second_code = key.code == key_two_code_lead && !key.second_code;
  return key;
}

// Ctrl-C typed as a key of its own breaks; the second code 3 of Ctrl-2 is a character.
bool is_break(uint8_t code, bool second_code) {
  return code == key_ctrl_c && !second_code;
}

void end_line() {
  the_machine().cursor_column = 0;
  next_row();
  mark_text_changed();
}

}  // namespace

void clrscr() {
  machine& m = the_machine();
  for (auto& row : m.cells) {
    for (auto& cell : row) cell = text_cell{blank, m.attribute};
  }
  m.cursor_row = 0;
  m.cursor_column = 0;
  mark_text_changed();
}

void textcolor(int16_t color) {
  constexpr uint8_t foreground_and_blink = 0x8F;
  machine& m = the_machine();
  m.attribute = static_cast<uint8_t>((m.attribute & ~foreground_and_blink) |
                                     (static_cast<uint8_t>(color) & foreground_and_blink));
}

int cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  for (char c : text) put_char(static_cast<uint8_t>(c), ink::current_attribute);
  return static_cast<int>(text.size());
}

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  for (char c : text) {
    if (c == '\n') put_char(key_enter, ink::cell_attribute);
    put_char(static_cast<uint8_t>(c), ink::cell_attribute);
  }
  return static_cast<int>(text.size());
}

void _setcursortype(int16_t type) {
  the_machine().cursor_visible = type != NOCURSOR;
  mark_text_changed();
}

// Enter ends the line, Backspace edits it and a two-code key typed into it means nothing. Every
// other code, control codes and the second code of a key whose 0 was read before included, is a
// character of the line, echoed as the PC shows it.
void read_line(char* buffer, size_t capacity) {
  if (capacity == 0) return;
  size_t length = 0;
  buffer[0] = '\0';
  bool refusing = false;  // the last key was refused: a run of them (a paste) rings once
  for (;;) {
    const taken_key key = take_key();
    const uint8_t code = key.code;
    const bool after_refusal = refusing;
    refusing = false;
    if (!key.second_code) {
      if (code == key_two_code_lead) {
        take_key();
        continue;
      }
      if (code == key_enter || code == key_line_feed) break;
      if (is_break(code, false)) pc::exit(ctrl_c_exit_code);
      if (code == key_ctrl_d || code == key_ctrl_z) {
        if (length == 0) break;
        continue;
      }
      if (code == key_backspace) {
        if (length == 0) continue;
        buffer[--length] = '\0';
        put_char(key_backspace, ink::cell_attribute);
        put_char(blank, ink::cell_attribute);
        put_char(key_backspace, ink::cell_attribute);
        continue;
      }
    }
    if (length + 1 == capacity) {
      if (!after_refusal) put_char(key_bell, ink::cell_attribute);
      refusing = true;
      continue;
    }
    buffer[length++] = static_cast<char>(code);
    buffer[length] = '\0';
    put_glyph(code, ink::cell_attribute);
  }
  end_line();
}

int getch() {
  return take_key().code;
}

int getche() {
  const uint8_t code = take_key().code;
  put_char(code, ink::current_attribute);
  return code;
}

int kbhit() {
  poll_for_key();
  const machine& m = the_machine();
  if (!m.keys.empty() && is_break(m.keys.front(), m.front_is_second_code)) {
    pc::exit(ctrl_c_exit_code);
  }
  return m.keys.empty() ? 0 : 1;
}

}  // namespace pc
