// The graphics surface the program draws on: a 640 x 480, 16-colour screen with square pixels,
// (0, 0) at the top left and y growing downward, drawn through the classic calls of a PC
// graphics library.
//
// Promises: a pixel keeps the last colour drawn on it; colour 0 shows as the background colour;
// text strokes are solid and one pixel wide whatever the line settings; drawing a text again, or
// a left-justified tail where it began, covers exactly the same pixels. A graphics call while
// graphics is not open writes the library's error to standard error and ends the process with
// exit code 255.
#pragma once

#include <cstdint>

namespace pc {

constexpr int16_t VGA = 9;
constexpr int16_t VGAHI = 2;

constexpr int16_t DEFAULT_FONT = 0;
constexpr int16_t TRIPLEX_FONT = 1;
constexpr int16_t GOTHIC_FONT = 4;
constexpr int16_t HORIZ_DIR = 0;

constexpr int16_t LEFT_TEXT = 0;
constexpr int16_t CENTER_TEXT = 1;
constexpr int16_t RIGHT_TEXT = 2;
constexpr int16_t TOP_TEXT = 2;

constexpr int16_t EMPTY_FILL = 0;
constexpr int16_t SOLID_FILL = 1;
constexpr int16_t fill_pattern_count = 12;

constexpr int16_t SOLID_LINE = 0;
constexpr int16_t NORM_WIDTH = 1;
constexpr int16_t THICK_WIDTH = 3;

// The driver and the two stroke fonts are part of the program; registering them reads no file.
struct bgi_driver {
  const char* name;
};
struct bgi_font {
  const char* name;
  int16_t number;
};
extern const bgi_driver EGAVGA;
extern const bgi_font TRIP;
extern const bgi_font GOTH;

int16_t registerfarbgidriver(const bgi_driver& driver);
int16_t registerfarbgifont(const bgi_font& font);

// Opens 640 x 480 in 16 colours, cleared to colour 0, with the library's defaults: drawing colour
// 15, solid fill in colour 15, solid lines one pixel wide, left and top justified text. Fails
// (and every later graphics call ends the process) when the presenter cannot show graphics.
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);
// Back to the text screen as it was before initgraph; the graphics settings are dropped.
void closegraph();

void setbkcolor(int16_t color);
void setcolor(int16_t color);
void settextstyle(int16_t font, int16_t direction, int16_t charsize);
void settextjustify(int16_t horiz, int16_t vert);
void outtextxy(int16_t x, int16_t y, const char* text);
void setfillstyle(int16_t pattern, int16_t color);
void setlinestyle(int16_t linestyle, uint16_t upattern, int16_t thickness);

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom);
void bar3d(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t depth,
           int16_t topflag);
void pieslice(int16_t x, int16_t y, int16_t stangle, int16_t endangle, int16_t radius);
void circle(int16_t x, int16_t y, int16_t radius);
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The width in pixels that outtextxy gives a text in the current text style.
int16_t textwidth(const char* text);

}  // namespace pc
