// The 80 x 25 text console and the keyboard, as the program's PC gives them.
//
// Rows and columns count from 1. A cell holds a character and an attribute (bits 0-3 foreground,
// 4-6 background, 7 blink). cprintf, the echoes, line input and standard output share one
// cursor. Keys wait in one queue, as many as the PC's keyboard buffer holds (a key typed beyond
// it is refused with the bell): a key that sends two codes gives 0 first and then its scan code,
// and the next read of any kind gets the second code. Nothing here writes beyond a caller's
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Control codes keys give, and that the console's output obeys.
constexpr uint8_t key_ctrl_c = 3;
constexpr uint8_t key_ctrl_d = 4;
constexpr uint8_t key_bell = 7;
constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_tab = 9;
constexpr uint8_t key_line_feed = 10;
constexpr uint8_t key_enter = 13;
constexpr uint8_t key_ctrl_z = 26;
constexpr uint8_t key_escape = 27;
constexpr uint8_t key_ctrl_backspace = 127;
// The first code of a key that sends two.
constexpr uint8_t key_two_code_lead = 0;

constexpr uint8_t blink_bit = 0x80;

constexpr int16_t NOCURSOR = 0;

// All cells blank in the current attribute; cursor to row 1, column 1.
void clrscr();
// Foreground and blink from color, background kept.
void textcolor(int16_t color);
// Writes at the cursor in the current attribute: 7 rings the bell, 8 moves one column left (not
// past 1), 10 one row down in the same column, 13 to column 1; after column 80 the text goes on
// at column 1 of the next row, and below row 25 the screen scrolls up.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int16_t type);

// Standard output: shown at once at the cursor, "\n" as carriage return and line feed.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Line input: echoed at the cursor in the cells' own attributes, Backspace edits, Enter ends it
// and leaves the cursor at column 1 of the next row. Stores at most capacity - 1 characters and
// the terminator; a character that would not fit is refused with the bell, rung once for a run
// of refused characters. Ctrl-D or Ctrl-Z on
// an empty line ends it as the end of input: an empty text. Ctrl-C ends the process (130). A
// two-code key typed into the line is ignored. Every other code is stored and echoed as the
// character the PC shows for it: the other control codes, and the second code of a key whose 0
// an earlier read took, even when it is 3, 4, 8, 13 or 26.
void read_line(char* buffer, size_t capacity);
template <size_t N>
void read_line(char (&buffer)[N]) {
  read_line(buffer, N);
}

// Waits for a key and gives its code without echo.
int getch();
// getch with an echo by the cprintf rules; Enter is echoed as a carriage return and the 0 of a
// two-code key as an empty cell.
int getche();
// Nonzero if a code is waiting; never waits for a key and consumes nothing. A poll that can see
// nothing new since the last (no key, the same calendar second) sleeps until there can be. A
// waiting Ctrl-C ends the process (130), as the break key does; the second code 3 of Ctrl-2
// does not.
int kbhit();

}  // namespace pc
