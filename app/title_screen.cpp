/*
 * Paints the title picture in a graphics session of its own and holds it until a key is pressed.
 * The helpers depend on the order of their calls: colour, justification and line style stay in
 * force from one to the next, and later shapes are painted over earlier ones.
 */
#include "title_screen.h"

#include <cstdint>

#include "colors.h"
#include "console.h"
#include "graphics.h"
#include "program_flow.h"
#include "system.h"

namespace {

constexpr int16_t title_size = 6;
constexpr int16_t small_size = 1;
constexpr int16_t credit_size = 4;

constexpr int16_t title_x = 320, title_y = 50;
constexpr int16_t by_x = 319, by_y = 320;
constexpr int16_t credit_x = 316, credit_y = 354;
constexpr int16_t press_x = 316, press_y = 454;

constexpr int16_t case_left = 235, case_top = 180, case_right = 375, case_bottom = 280;
constexpr int16_t case_depth = 40;
constexpr int16_t case_top_drawn = 1;

// The middle of the case's front: (235 + 375) / 2 is 305 and (180 + 280) / 2 is 230. A face of
// radius 40 leaves 10 pixels above and below.
constexpr int16_t clock_x = 305, clock_y = 230;
// Starting at 1 degree leaves a sliver open, so two radii show at 3 o'clock.
constexpr int16_t face_from = 1, face_to = 360;
constexpr int16_t face_radius = 40;
constexpr int16_t hub_radius = 2;
// Below the centre at 230, so the hand points straight down, 30 pixels long, and ends inside the
// face.
constexpr int16_t hand_end_y = 260;
constexpr uint16_t solid_pattern = 0xFFFF;

constexpr int16_t button_left = 305, button_top = 161, button_right = 325, button_bottom = 165;

constexpr uint16_t press_delay_seconds = 2;

// The centring set here also serves the three later texts, which set only their font and colour.
void draw_title(const char* title) {
  pc::settextstyle(pc::GOTHIC_FONT, pc::HORIZ_DIR, title_size);
  pc::settextjustify(pc::CENTER_TEXT, pc::CENTER_TEXT);
  pc::setcolor(colors::light_red);
  pc::outtextxy(title_x, title_y, title);
}

// Leaves blue as the drawing colour: it outlines the case, the face and the hub.
void draw_by(const char* by) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, small_size);
  pc::setcolor(colors::blue);
  pc::outtextxy(by_x, by_y, by);
}

// bar3d fills the front with brown and draws the edges in the current colour, the blue from
// draw_by.
void draw_case() {
  pc::setfillstyle(pc::SOLID_FILL, colors::brown);
  pc::bar3d(case_left, case_top, case_right, case_bottom, case_depth, case_top_drawn);
}

void draw_face() {
  pc::setfillstyle(pc::SOLID_FILL, colors::yellow);
  pc::pieslice(clock_x, clock_y, face_from, face_to, face_radius);
}

// circle draws an outline without filling. It has to come before draw_hand, whose thick line and
// red colour would otherwise apply to it.
void draw_hub() {
  pc::circle(clock_x, clock_y, hub_radius);
}

void draw_hand() {
  pc::setlinestyle(pc::SOLID_LINE, solid_pattern, pc::THICK_WIDTH);
  pc::setcolor(colors::light_red);
  pc::line(clock_x, clock_y, clock_x, hand_end_y);
}

// bar has no outline, so the thick red line style left by draw_hand does not show.
void draw_button() {
  pc::setfillstyle(pc::SOLID_FILL, colors::white);
  pc::bar(button_left, button_top, button_right, button_bottom);
}

void draw_credit(const char* credit) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, credit_size);
  pc::setcolor(colors::blue);
  pc::outtextxy(credit_x, credit_y, credit);
}

void draw_press_a_key(const char* press) {
  pc::settextstyle(pc::TRIPLEX_FONT, pc::HORIZ_DIR, small_size);
  pc::setcolor(colors::red);
  pc::outtextxy(press_x, press_y, press);
}

}  // namespace

void show_title_screen() {
  char title[] = "Vestrel Quadrin";
  char by[] = "by";
  char credit[] = "T\\Quelby";
  char press[] = "PRESS A KEY";
  // The sizes include the terminator, so "by" counts as 3.
  static_assert(sizeof title == 16 && sizeof by == 3 && sizeof credit == 9 && sizeof press == 12);

  open_graphics(colors::light_cyan);
  draw_title(title);
  draw_by(by);
  draw_case();
  draw_face();
  draw_hub();
  draw_hand();
  draw_button();
  draw_credit(credit);
  pc::sleep(press_delay_seconds);
  draw_press_a_key(press);
  // The key's value is ignored, so ESC goes on to the settings here instead of quitting.
  pc::getch();
  // Returns to text mode, which the settings prompt needs; run_countdown_screen later opens
  // graphics again with its own background.
  pc::closegraph();
}
