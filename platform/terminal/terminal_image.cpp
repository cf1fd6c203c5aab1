/*
 * Turns the changed parts of a 16-colour picture into escape sequences that draw it as sixel or
 * kitty images. draw_images works out the frame, then either redraws all of it or compares the
 * source with the pixels last sent and redraws the cells around each difference. box_pixels cuts a
 * box out as palette indexes, which sixel_image, or png_image and place_kitty_image, then encode.
 * The output is appended to a string for the caller to write. image_screen carries the state from
 * call to call, so the first draw into one has to be a whole one.
 */
#include "terminal_image.h"

#include <png.h>
#include <sixel.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace pc {

namespace {

constexpr uint8_t black = 0;
constexpr size_t screen_pixels = static_cast<size_t>(screen_width) * screen_height;
// Kitty takes a payload in chunks of at most this many base64 bytes.
constexpr size_t kitty_chunk = 4096;
constexpr int png_bit_depth = 8;

// Takes cells counted from 0, while the terminal counts from 1: row 0, column 0 becomes ESC [1;1H.
void move_to(int row, int column, std::string& out) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  out += text;
}

// The encoder calls this with its output piece by piece; priv is the string that sixel_image gave
// to sixel_output_new.
int sixel_write(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<size_t>(size));
  return 0;
}

// Three bytes make four digits, and a short last group is padded with '='. The single byte 0x4D
// splits into 19 and 16, giving "TQ==".
std::string base64(const std::string& bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // Through uint8_t first, since a plain char of 0x80 or more may be negative and would set the
    // upper bits of the group.
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    out += digits[(group >> 18) & 63];
    out += digits[(group >> 12) & 63];
    out += left > 1 ? digits[(group >> 6) & 63] : '=';
    out += left > 2 ? digits[group & 63] : '=';
  }
  return out;
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// An 8-bit paletted PNG of the 16 colours: a few hundred bytes for a changed digit.
std::string png_image(const std::vector<uint8_t>& pixels, int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back to this test, which then frees both structures and drops the partly
  // written image.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               png_bit_depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[color_count];
  for (int i = 0; i < color_count; ++i) {
    palette[i] = {vga_palette[i].r, vga_palette[i].g, vga_palette[i].b};
  }
  png_set_PLTE(png, info, palette, color_count);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // At 8 bits a pixel a row is width bytes, so the palette indexes go to libpng as they are,
    // with no packing.
    png_write_row(png, pixels.data() + static_cast<size_t>(y) * width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Edges may touch: a box counts as inside one equal to it, so redrawing the same cells replaces
// the older image there.
bool inside(const cell_box& inner, const cell_box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.left + inner.columns <= outer.left + outer.columns &&
         inner.top + inner.rows <= outer.top + outer.rows;
}

void delete_kitty_image(uint32_t id, std::string& out) {
  out += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1b\\";
}

// Placed without moving the cursor (C=1) and without answers (q=2), on top of the older images
// it covers, which are then deleted.
void place_kitty_image(image_screen& screen, const cell_box& box, const std::string& png,
                       std::string& out) {
  // A fresh id for each image lets the new one be shown while those beneath it still exist, so the
  // old picture is not removed before its replacement is there.
  const uint32_t id = screen.next_kitty_id++;
  const std::string payload = base64(png);
  // A payload of 10,000 bytes goes as 4096, 4096 and 1808, marked m=1, m=1 and m=0. The image's
  // settings go with the first chunk only. 4096 is a multiple of 4, so no base64 group is split
  // between chunks.
  for (size_t at = 0; at < payload.size() || at == 0; at += kitty_chunk) {
    const bool last = at + kitty_chunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kitty_chunk);
    out += "\x1b\\";
  }
  // An image only partly under the new box stays, as its uncovered cells still show current
  // pixels.
  std::erase_if(screen.kitty_images, [&](const image_screen::placed& p) {
    if (!inside(p.cells, box)) return false;
    delete_kitty_image(p.id, out);
    return true;
  });
  screen.kitty_images.push_back({id, box});
}

void draw_box(image_screen& screen, const source_picture& source, const cell_box& box,
              std::string& out) {
  if (box.empty()) return;
  const std::vector<uint8_t> pixels = box_pixels(screen, source, box);
  const int width = box.columns * screen.frame.cell_width;
  // May be less than the rows box_pixels fills, as it is cut to whole bands. The encoders then
  // leave out the last rows; the width is the same, so the rows still line up.
  const int height = image_height(screen.frame, box);
  move_to(box.top, box.left, out);
  if (screen.mode == graphics_mode::kitty) {
    place_kitty_image(screen, box, png_image(pixels, width, height), out);
  } else {
    out += sixel_image(pixels, width, height);
  }
}

// The pixels of the changed box that differ from those last sent, as boxes apart by at least
// gap unchanged rows (so that the flashing square and the readout go as two small images rather
// than one that holds both); what was sent is brought up to date.
std::vector<dirty_box> changed_parts(image_screen& screen, const source_picture& source,
                                     const dirty_box& changed, int gap) {
  std::vector<dirty_box> parts;
  if (changed.empty()) return parts;
  // Far enough back that the first changed row starts a part, so parts.back() is not reached while
  // parts is empty; halved so that the subtraction below cannot overflow.
  int last_changed_row = INT32_MIN / 2;
  for (int y = changed.y0; y <= changed.y1; ++y) {
    const size_t row = static_cast<size_t>(y) * source.width;
    int x0 = -1, x1 = -1;
    for (int x = changed.x0; x <= changed.x1; ++x) {
      if (source.pixels[row + x] == screen.sent[row + x]) continue;
      // Marked as sent before it is drawn, so the caller has to draw every part returned: the next
      // call will not report it again.
      screen.sent[row + x] = source.pixels[row + x];
      if (x0 < 0) x0 = x;
      x1 = x;
    }
    if (x0 < 0) continue;
    // With a gap of 16, changed rows 10 and 26 share a part, while rows 10 and 27, with 16
    // unchanged rows between them, make two.
    if (y - last_changed_row > gap) {
      parts.push_back({x0, y, x1, y});
    } else {
      dirty_box& part = parts.back();
      part.x0 = std::min(part.x0, x0);
      part.x1 = std::max(part.x1, x1);
      part.y1 = y;
    }
    last_changed_row = y;
  }
  return parts;
}

}  // namespace

// Fits the picture into the terminal's pixels, centred. The lower bounds of 1 keep later divisions
// by the cell size from dividing by zero in a tiny or odd terminal.
pixel_frame frame_picture(graphics_mode mode, int columns, int lines, int pixel_width,
                          int pixel_height) {
  pixel_frame f;
  f.columns = std::max(columns, 1);
  f.cell_width = std::max(pixel_width / f.columns, 1);
  f.cell_height = std::max(pixel_height / std::max(lines, 1), 1);
  // Leaves the terminal's bottom line out of the frame whenever there is more than one line.
  f.lines = std::max(lines - 1, 1);
  // Cells shorter than a band would leave a box of one row with no band at all.
  if (mode == graphics_mode::sixel && f.cell_height >= sixel_band_height) {
    f.band_height = sixel_band_height;
  }
  const int area_width = f.columns * f.cell_width;
  // Needs cell_height and band_height set first: only the height that whole bands can fill is
  // available to the picture.
  const int area_height = image_height(f, {0, 0, f.columns, f.lines});
  // Rounds down to a whole factor so that source pixels stay equal squares: an area 2.6 times as
  // wide and 2.1 times as high gives 2. One smaller than the screen in either direction gives 0,
  // which stands for a shrunk picture throughout.
  f.scale = std::min(area_width / screen_width, area_height / screen_height);
  if (f.scale > 0) {
    f.width = screen_width * f.scale;
    f.height = screen_height * f.scale;
  } else {
    // The width is the largest that fits both ways, and the height follows from it to keep the
    // proportions.
    f.width = std::max(std::min(area_width, area_height * screen_width / screen_height), 1);
    f.height = std::max(f.width * screen_height / screen_width, 1);
  }
  f.left = (area_width - f.width) / 2;
  f.top = (area_height - f.height) / 2;
  return f;
}

// Corners are source pixels, both included. The result is the cells that their image touches, kept
// within the frame.
cell_box cells_covering(const pixel_frame& frame, int x0, int y0, int x1, int y1) {
  // Terminal pixels of the first and the last picture pixel, the last one's far edge included.
  const auto place = [](int at, int size, int shown, int offset) {
    // Widened to 64 bits so that the product cannot overflow before the division.
    return offset + static_cast<int>(static_cast<int64_t>(at) * shown / size);
  };
  const int px0 = place(x0, screen_width, frame.width, frame.left);
  const int py0 = place(y0, screen_height, frame.height, frame.top);
  // The next pixel's start less one is this pixel's far edge: at twice the size with no offset,
  // pixel 3 covers 6 to 7, from 3 * 2 and 4 * 2 - 1.
  const int px1 = place(x1 + 1, screen_width, frame.width, frame.left) - 1;
  const int py1 = place(y1 + 1, screen_height, frame.height, frame.top) - 1;
  cell_box box;
  box.left = std::clamp(px0 / frame.cell_width, 0, frame.columns);
  box.top = std::clamp(py0 / frame.cell_height, 0, frame.lines);
  // With cells 8 wide, pixels 6 to 17 start in cell 0 and end in cell 2, so 17 / 8 + 1 - 0 gives 3
  // columns.
  box.columns = std::clamp(px1 / frame.cell_width + 1, 0, frame.columns) - box.left;
  box.rows = std::clamp(py1 / frame.cell_height + 1, 0, frame.lines) - box.top;
  // Grown down, then up, until the bands hold the last row: those of the whole frame hold the
  // picture.
  while (!box.empty() && box.top * frame.cell_height + image_height(frame, box) <= py1) {
    // With cells 16 high and bands of 6, one row at the top holds only 12 pixels. A change
    // reaching pixel 14 would be cut off, so a second row is added, and the 30 pixels of two rows
    // hold it.
    if (box.top + box.rows < frame.lines) {
      ++box.rows;
    } else if (box.top > 0) {
      --box.top;
      ++box.rows;
    } else {
      break;
    }
  }
  return box;
}

// The divisions round down to whole bands, and their order matters: 2 rows of 16 with bands of 6
// give 32 / 6 * 6 = 30.
int image_height(const pixel_frame& frame, const cell_box& box) {
  return box.rows * frame.cell_height / frame.band_height * frame.band_height;
}

// Gives one palette index per terminal pixel, row by row, with black around the picture. For a
// shrunk picture screen.fitted has to be up to date already.
std::vector<uint8_t> box_pixels(const image_screen& screen, const source_picture& source,
                                const cell_box& box) {
  const pixel_frame& f = screen.frame;
  const int width = box.columns * f.cell_width;
  const int height = box.rows * f.cell_height;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, black);
  // Which pixel of its row each column shows, or -1 outside the picture.
  std::vector<int> source_column(static_cast<size_t>(width), -1);
  for (int x = 0; x < width; ++x) {
    // Terminal pixel counted from the picture's left edge. With the box at column 1, cells 8 wide,
    // a left margin of 10 and scale 2, x = 0 gives -2, outside, and x = 5 gives 3, which shows
    // source pixel 1.
    const int px = box.left * f.cell_width + x - f.left;
    if (px >= 0 && px < f.width) source_column[x] = f.scale == 0 ? px : px / f.scale;
  }
  for (int y = 0; y < height; ++y) {
    const int py = box.top * f.cell_height + y - f.top;
    if (py < 0 || py >= f.height) continue;
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * width;
    // The shrunk picture already has one colour per terminal pixel, so it is copied without
    // scaling or palette_index.
    if (f.scale == 0) {
      const uint8_t* shown = screen.fitted.colors.data() + static_cast<size_t>(py) * f.width;
      for (int x = 0; x < width; ++x) {
        if (source_column[x] >= 0) row[x] = shown[source_column[x]];
      }
      continue;
    }
    // Dividing by the scale repeats each source row scale times, as source_column does for the
    // columns.
    const uint8_t* drawn = source.pixels + static_cast<size_t>(py / f.scale) * source.width;
    for (int x = 0; x < width; ++x) {
      if (source_column[x] < 0) continue;
      const uint8_t c = drawn[source_column[x]];
      row[x] = palette_index(c, source.background);
    }
  }
  return pixels;
}

// Returns an empty string when the encoder fails, so that no broken image reaches the terminal.
std::string sixel_image(const std::vector<uint8_t>& pixels, int width, int height) {
  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_SUCCEEDED(sixel_output_new(&output, sixel_write, &out, nullptr)) &&
      SIXEL_SUCCEEDED(sixel_dither_new(&dither, color_count, nullptr))) {
    unsigned char palette[3 * color_count];
    unsigned char* entry = palette;
    for (const rgb& c : vga_palette) {
      *entry++ = c.r;
      *entry++ = c.g;
      *entry++ = c.b;
    }
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    // The encoder reads the pixels only.
    if (SIXEL_FAILED(sixel_encode(const_cast<unsigned char*>(pixels.data()), width, height, 0,
                                  dither, output))) {
      out.clear();
    }
  }
  // Both pointers start as null, so this cleans up properly whichever of the two could not be
  // made.
  if (dither != nullptr) sixel_dither_unref(dither);
  if (output != nullptr) sixel_output_unref(output);
  return out;
}

void draw_images(image_screen& screen, const source_picture& source, const dirty_box& changed,
                 bool whole, int columns, int lines, int pixel_width, int pixel_height,
                 std::string& out) {
  const pixel_frame frame = frame_picture(screen.mode, columns, lines, pixel_width, pixel_height);
  // A new size or place makes everything on the screen out of date, so comparing with the sent
  // pixels would not be enough.
  if (!(frame == screen.frame)) {
    screen.frame = frame;
    whole = true;
  }
  if (frame.scale == 0) {
    // The partial update works on a shrunk picture of the right size, so a full one has to be made
    // first.
    if (whole || screen.fitted.width != frame.width) {
      downscale(source, screen.fitted, frame.width, frame.height);
    } else if (!changed.empty()) {
      downscale_changed(source, screen.fitted, changed.x0, changed.y0, changed.x1, changed.y1);
    }
  }
  if (whole) {
    // Later calls compare against this copy, so it has to match what is drawn below.
    screen.sent.assign(source.pixels, source.pixels + screen_pixels);
    clear_images(screen, out);
    draw_box(screen, source, {0, 0, frame.columns, frame.lines}, out);
    return;
  }
  // A shrunk picture's pixel also shows the source's neighbours of its block.
  const int margin = frame.scale == 0 ? 2 * (screen_width / frame.width + 1) : 0;
  // The margin is in source pixels: a source 1.6 times as wide as the frame gives 2 * (1 + 1) = 4
  // on each side. The clamps keep the widened part within the screen.
  for (const dirty_box& part : changed_parts(screen, source, changed, frame.cell_height)) {
    draw_box(screen, source,
             cells_covering(frame, std::max(part.x0 - margin, 0), std::max(part.y0 - margin, 0),
                            std::min(part.x1 + margin, screen_width - 1),
                            std::min(part.y1 + margin, screen_height - 1)),
             out);
  }
}

// Sixel pictures have no ids to delete, so in that mode nothing is written and the whole redraw
// paints over them. The list is emptied because its ids no longer name images on the terminal.
void clear_images(image_screen& screen, std::string& out) {
  if (screen.mode == graphics_mode::kitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
  screen.kitty_images.clear();
}

}  // namespace pc
