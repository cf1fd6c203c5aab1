// The graphics screen in the terminal's own pixels, with no I/O of its own: where the picture
// lands, which cells a change covers, and the bytes that draw those cells as a sixel or kitty
// image.
//
// The picture is shown at the largest whole scale that fits the terminal's pixel area, or shrunk
// to fit it (by the rule of terminal_scale.h) when even scale 1 does not; centred, with black
// around it. An image always starts on a cell's top left corner and covers a box of whole
// cells; a change of the screen sends only the cells over its changed box. Colours are the PC's
// 16, exactly: sixel colour registers and PNG palettes hold them as they are.
//
// A sixel image is a whole number of bands of six pixel rows, its last band within its box:
// terminals pad a shorter band (Konsole does, so that a box of 17-pixel cells would reach into
// the next line). The bottom rows of a box that make no whole band are not drawn; the box over a
// change is grown until its bands hold the change, and the picture lies within the bands of the
// whole. Images leave the terminal's last line alone: a sixel image that reaches it moves the
// cursor below the screen, and the terminal scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "terminal_graphics_mode.h"
#include "terminal_scale.h"

namespace pc {

constexpr int sixel_band_height = 6;

struct pixel_frame {
  int cell_width = 0, cell_height = 0;  // pixels of one cell
  int band_height = 1;                  // an image's height is a multiple of it
  int columns = 0, lines = 0;           // the cells images may cover: all but the last line
  int left = 0, top = 0;                // where the picture's top left lands, in terminal pixels
  int width = 0, height = 0;            // the picture's size on the terminal
  int scale = 0;                        // the whole scale, or 0 when shrunk to fit
  bool operator==(const pixel_frame&) const = default;
};

// The frame for a terminal of columns x lines cells that are pixel_width x pixel_height all
// told, showing images of the mode; a cell's size is the whole pixels it takes.
pixel_frame frame_picture(graphics_mode mode, int columns, int lines, int pixel_width,
                          int pixel_height);

struct cell_box {
  int left = 0, top = 0, columns = 0, rows = 0;
  bool empty() const { return columns <= 0 || rows <= 0; }
};

// The pixel rows of the image drawn over box: its whole bands.
int image_height(const pixel_frame& frame, const cell_box& box);

// The cells whose image shows the picture pixels from (x0, y0) to (x1, y1), both included,
// clipped to the terminal.
cell_box cells_covering(const pixel_frame& frame, int x0, int y0, int x1, int y1);

// What the terminal's images show, kept between updates.
struct image_screen {
  graphics_mode mode = graphics_mode::sixel;
  pixel_frame frame;
  scaled_picture fitted;      // the picture shrunk, when the frame's scale is 0
  std::vector<uint8_t> sent;  // the source's pixels as last sent
  struct placed {
    uint32_t id;
    cell_box cells;
  };
  std::vector<placed> kitty_images;  // those still on the terminal, oldest first
  uint32_t next_kitty_id = 1;
};

// Appends the bytes that bring the terminal's picture up to the source's: the whole picture when
// whole (or the frame changed), else the cells over the changed box. Each image is drawn from
// its top left cell, reached by cursor addressing; the cursor's position afterwards is unknown.
// Parts of the change far apart go as images of their own.
void draw_images(image_screen& screen, const source_picture& source, const dirty_box& changed,
                 bool whole, int columns, int lines, int pixel_width, int pixel_height,
                 std::string& out);

// Appends the bytes that take every image off the terminal. Sixel pixels go with the cells they
// cover when the screen is cleared; kitty images stay until deleted.
void clear_images(image_screen& screen, std::string& out);

// The terminal pixels of box as colour numbers, row by row; black outside the picture.
std::vector<uint8_t> box_pixels(const image_screen& screen, const source_picture& source,
                                const cell_box& box);

// An image of width x height colour numbers (0 to 15) as a sixel sequence.
std::string sixel_image(const std::vector<uint8_t>& pixels, int width, int height);

}  // namespace pc
