// How a terminal is to show the graphics screens: in its own pixels (sixel or the kitty graphics
// protocol) or in cells. Found by asking the terminal, never by its name: its primary device
// attributes list 4 when it draws sixel, and a kitty graphics query is answered before those
// attributes only by a terminal that draws kitty images. Its area in pixels comes from
// TIOCGWINSZ, or else from its answer to CSI 14 t. The choice itself is a pure function of the
// answers; a mode asked for by name is taken whatever the terminal says.
//
// A multiplexer (tmux, GNU screen) takes an APC string as its pane's or window's title, so no
// kitty query or image is ever written inside one: there the kitty protocol is not used, and
// the picture is drawn in sixel where the multiplexer says it draws that, else in cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal_presenter.h"

namespace pc {

enum class graphics_mode { cells, sixel, kitty };

struct terminal_answers {
  bool attributes_seen = false;  // the primary device attributes came back
  std::vector<int> attributes;   // their numbers after the class
  bool kitty_images = false;     // the kitty query was answered OK before the attributes
  bool kitty_keyboard = false;   // the kitty keyboard protocol's flags came before the attributes
  int pixel_width = 0, pixel_height = 0;  // the text area's size in pixels; 0 when unknown
};

// Whether the program runs inside a multiplexer, from the environment: TMUX or STY set, or a
// terminal type of tmux or screen (inside one reached over SSH, where neither variable is).
bool inside_multiplexer(const char* tmux, const char* sty, const char* term);

// The query written to the terminal: the kitty graphics query and the kitty keyboard protocol's
// CSI ? u (outside a multiplexer), CSI 14 t, then the primary device attributes, which every
// terminal answers and answers last.
std::string_view terminal_query(bool multiplexed);

// Reads the terminal's answers out of bytes received after terminal_query. Returns true once the
// device attributes have come, the last answer; bytes that are no answer (keys typed meanwhile)
// are appended to other_bytes.
bool parse_terminal_answers(std::string_view bytes, terminal_answers& answers,
                            std::string& other_bytes);

// The mode to use. Automatic picks the kitty protocol, then sixel, and cells when the terminal
// draws neither or its size in pixels is unknown (without it the picture cannot be fitted).
// Inside a multiplexer the kitty protocol, asked for or not, gives cells.
graphics_mode choose_graphics_mode(graphics_request request, const terminal_answers& answers,
                                   bool multiplexed);

// Asks the terminal on in_fd / out_fd, already in raw mode, waiting at most wait_ms for the
// attributes, or until a termination signal. The pixel size is TIOCGWINSZ's where the terminal
// fills it in, else its answer.
terminal_answers ask_terminal(int in_fd, int out_fd, int wait_ms, bool multiplexed,
                              std::string& other_bytes);

}  // namespace pc
