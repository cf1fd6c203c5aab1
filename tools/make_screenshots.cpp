// Screenshots of the program's three screens, taken in the scripted world from one scripted use
// of the whole program: the title screen once "PRESS A KEY" is shown, the settings prompt
// answered and waiting to begin, and the countdown screen a few seconds into a run. The text
// screen is drawn cell by cell as the window draws it, with the built-in console font.
//
// usage: make_screenshots DIR                   writes DIR/title.png, prompt.png, countdown.png
//        make_screenshots --check DIR OUT_DIR   fails unless DIR holds exactly those pictures;
//                                               on a difference both versions go to OUT_DIR
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine.h"
#include "picture.h"
#include "program.h"
#include "screen_drawing.h"
#include "scripted.h"

namespace {

constexpr int64_t some_calendar_second = 1'700'000'000;
constexpr int64_t leave_title_ms = 3000;  // "PRESS A KEY" shows from 2 s
constexpr int64_t begin_ms = 7000;
constexpr int64_t countdown_shot_ms = begin_ms + 5500;  // a patterned square is shown then
constexpr int64_t escape_ms = countdown_shot_ms + 1000;
constexpr uint8_t escape = 27;

struct screens {
  scripted::picture title, prompt, countdown;
};

scripted::picture text_screen_picture() {
  static pc::index_picture canvas;
  const pc::machine& m = pc::the_machine();
  for (int row = 0; row < pc::text_rows; ++row) {
    for (int column = 0; column < pc::text_columns; ++column) {
      pc::draw_cell(canvas, row, column, pc::cell_look_at(m, row, column, true));
    }
  }
  scripted::picture p{pc::screen_width, pc::text_rows * pc::glyph_height, {}};
  for (int y = 0; y < p.height; ++y) {
    for (uint8_t color : canvas[pc::text_screen_top + y])
      p.pixels.push_back(pc::vga_palette[color]);
  }
  return p;
}

bool take_screenshots(screens& shots) {
  scripted::begin(some_calendar_second);
  scripted::key_at(leave_title_ms, 'k');
  scripted::text_at(4000, "25\r");
  scripted::key_at(4500, 'y');
  scripted::key_at(5000, 'y');
  scripted::text_at(5500, "5\r");
  scripted::key_at(begin_ms, 'b');
  scripted::key_at(escape_ms, escape);
  scripted::on_present([&shots] {
    const int64_t now = scripted::elapsed_ms();
    const bool graphics = pc::the_machine().mode == pc::display_mode::graphics;
    if (graphics && now < leave_title_ms) shots.title = scripted::graphics_picture();
    if (!graphics && now < begin_ms) shots.prompt = text_screen_picture();
    if (graphics && now > begin_ms && now <= countdown_shot_ms) {
      shots.countdown = scripted::graphics_picture();
    }
  });
  const scripted::outcome how = scripted::run(run_program);
  scripted::on_present(nullptr);
  if (how.how != scripted::ending::exit || how.exit_code != 2) {
    std::fprintf(stderr, "make_screenshots: the scripted use did not end with ESC: %s\n",
                 scripted::describe(how).c_str());
    return false;
  }
  return shots.title.width > 0 && shots.prompt.width > 0 && shots.countdown.width > 0;
}

bool read_png(const std::string& path, scripted::picture& p) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  static_assert(sizeof(pc::rgb) == 3);
  const bool ok = png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
  if (!check && argc != 2) {
    std::fprintf(stderr, "usage: make_screenshots DIR | make_screenshots --check DIR OUT_DIR\n");
    return 2;
  }
  screens shots;
  if (!take_screenshots(shots)) {
    std::fprintf(stderr, "make_screenshots: not every screen was shown\n");
    return 1;
  }
  const std::string dir = argv[check ? 2 : 1];
  const struct {
    const char* name;
    const scripted::picture& picture;
  } files[] = {{"title", shots.title}, {"prompt", shots.prompt}, {"countdown", shots.countdown}};
  int failures = 0;
  for (const auto& file : files) {
    const std::string path = dir + "/" + file.name + ".png";
    if (!check) {
      if (!scripted::write_png(file.picture, path)) {
        std::fprintf(stderr, "make_screenshots: cannot write %s\n", path.c_str());
        ++failures;
      }
      continue;
    }
    scripted::picture kept;
    if (!read_png(path, kept)) {
      std::fprintf(stderr, "make_screenshots: cannot read %s\n", path.c_str());
      ++failures;
      continue;
    }
    const std::string difference =
        scripted::compare_pictures(file.picture, kept, argv[3], file.name);
    if (!difference.empty()) {
      std::fprintf(
          stderr,
          "%s is not what the program draws now (expected: drawn now, actual: the file): %s\n",
          path.c_str(), difference.c_str());
      ++failures;
    }
  }
  if (check && failures > 0) {
    std::fprintf(stderr, "refresh them with: cmake --build <build dir> --target screenshots\n");
  }
  return failures == 0 ? 0 : 1;
}
