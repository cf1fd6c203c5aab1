#include "terminal_graphics_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::graphics_mode;
using pc::graphics_request;

// Answers as real terminals give them to the query.
constexpr const char* xterm_vt340 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* xterm_vt100 = "\x1b[?1;2c";
constexpr const char* kitty_ok = "\x1b_Gi=31;OK\x1b\\";
constexpr const char* kitty_refused = "\x1b_Gi=31;ENOTSUPPORTED:no images\x1b\\";
constexpr const char* size_800x600 = "\x1b[4;600;800t";

TEST(TerminalAnswers, AreReadOutOfWhatTheTerminalSends) {
  struct answer_case {
    std::string bytes;
    bool complete, kitty;
    std::vector<int> attributes;
    int width, height;
    std::string others;  // what is handed on as typed keys
  };
  const answer_case cases[] = {
      {xterm_vt340, true, false, {1, 2, 4, 6, 9, 15, 16, 22, 28}, 0, 0, ""},
      {std::string(kitty_ok) + size_800x600 + "\x1b[?62;22c", true, true, {22}, 800, 600, ""},
      {std::string(kitty_refused) + xterm_vt100, true, false, {2}, 0, 0, ""},
      // Keys typed while the terminal answers, an arrow among them, are kept in order.
      {std::string("ab\x1b[A") + xterm_vt100 + "c", true, false, {2}, 0, 0, "ab\x1b[Ac"},
      // A kitty answer after the attributes is no kitty terminal's.
      {std::string(xterm_vt100) + kitty_ok, true, false, {2}, 0, 0, kitty_ok},
      // Cut short: the attributes are still to come.
      {std::string(kitty_ok) + "\x1b[?63;4", false, true, {}, 0, 0, ""},
      {"\x1b_Gi=31;O", false, false, {}, 0, 0, ""},
      {"", false, false, {}, 0, 0, ""},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    pc::terminal_answers answers;
    std::string others;
    EXPECT_EQ(pc::parse_terminal_answers(c.bytes, answers, others), c.complete);
    EXPECT_EQ(answers.kitty_images, c.kitty);
    EXPECT_EQ(answers.attributes, c.attributes);
    EXPECT_EQ(answers.pixel_width, c.width);
    EXPECT_EQ(answers.pixel_height, c.height);
    EXPECT_EQ(others, c.others);
  }
}

// The kitty keyboard protocol's flags, as kitty answers CSI ? u, before the attributes.
TEST(TerminalAnswers, TellTheKittyKeyboard) {
  struct keyboard_case {
    std::string bytes;
    bool kitty_keyboard;
  };
  const keyboard_case cases[] = {
      {std::string("\x1b[?0u") + kitty_ok + size_800x600 + "\x1b[?62;22c", true},
      {std::string(xterm_vt340), false},
      {std::string(xterm_vt100) + "\x1b[?0u", false},
  };
  for (const keyboard_case& c : cases) {
    pc::terminal_answers answers;
    std::string others;
    pc::parse_terminal_answers(c.bytes, answers, others);
    EXPECT_EQ(answers.kitty_keyboard, c.kitty_keyboard) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalGraphicsMode, ComesFromTheAnswersUnlessAskedForByName) {
  const auto answers = [](bool kitty, std::vector<int> attributes, int width) {
    pc::terminal_answers a;
    a.attributes_seen = true;
    a.kitty_images = kitty;
    a.attributes = std::move(attributes);
    a.pixel_width = width;
    a.pixel_height = width * 3 / 4;
    return a;
  };
  struct mode_case {
    graphics_request request;
    pc::terminal_answers answers;
    graphics_mode mode;
    bool multiplexed = false;
  };
  const mode_case cases[] = {
      {graphics_request::automatic, answers(false, {1, 2, 4, 6}, 800), graphics_mode::sixel},
      {graphics_request::automatic, answers(true, {1, 2, 4, 6}, 800), graphics_mode::kitty},
      {graphics_request::automatic, answers(true, {62, 22}, 800), graphics_mode::kitty},
      {graphics_request::automatic, answers(false, {1, 2, 6, 14}, 800), graphics_mode::cells},
      // Without its size in pixels the picture cannot be fitted: cells.
      {graphics_request::automatic, answers(true, {4}, 0), graphics_mode::cells},
      // A terminal that did not answer at all.
      {graphics_request::automatic, pc::terminal_answers{}, graphics_mode::cells},
      // Asked for by name, whatever the terminal says.
      {graphics_request::cells, answers(true, {4}, 800), graphics_mode::cells},
      {graphics_request::sixel, pc::terminal_answers{}, graphics_mode::sixel},
      {graphics_request::kitty, answers(false, {4}, 800), graphics_mode::kitty},
      // Inside a multiplexer kitty images would be taken as titles: sixel or cells instead.
      {graphics_request::kitty, answers(false, {4}, 800), graphics_mode::cells, true},
      {graphics_request::automatic, answers(true, {1, 2, 4}, 800), graphics_mode::sixel, true},
      {graphics_request::automatic, answers(true, {62, 22}, 800), graphics_mode::cells, true},
      {graphics_request::sixel, pc::terminal_answers{}, graphics_mode::sixel, true},
  };
  for (const mode_case& c : cases) {
    EXPECT_EQ(pc::choose_graphics_mode(c.request, c.answers, c.multiplexed), c.mode)
        << "request " << static_cast<int>(c.request) << ", multiplexed " << c.multiplexed
        << ", kitty " << c.answers.kitty_images << ", attributes "
        << testing::PrintToString(c.answers.attributes) << ", width " << c.answers.pixel_width;
  }
}

// No APC string reaches a multiplexer, which would take it as the pane's title, nor the kitty
// keyboard query, which it does not know.
TEST(TerminalQuery, HoldsNoKittyQueryInsideAMultiplexer) {
  struct place_case {
    const char *tmux, *sty, *term;
    bool multiplexed;
  };
  const place_case cases[] = {
      {"/tmp/tmux-1000/default,1234,0", nullptr, "tmux-256color", true},
      {nullptr, "1234.pts-0.host", "screen.xterm-256color", true},
      {nullptr, nullptr, "screen-256color", true},  // over SSH from a pane
      {nullptr, nullptr, "tmux-256color", true},
      {nullptr, nullptr, "xterm-256color", false},
      {"", "", "linux", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const place_case& c : cases) {
    const bool multiplexed = pc::inside_multiplexer(c.tmux, c.sty, c.term);
    EXPECT_EQ(multiplexed, c.multiplexed) << (c.term != nullptr ? c.term : "no TERM");
    const std::string_view query = pc::terminal_query(multiplexed);
    EXPECT_EQ(query.find("\x1b_"), multiplexed ? std::string_view::npos : 0U);
    EXPECT_EQ(query.find("\x1b[?u") != std::string_view::npos, !multiplexed);
    EXPECT_TRUE(query.ends_with("\x1b[14t\x1b[c"));
  }
}

}  // namespace
