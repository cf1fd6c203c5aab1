/*
 * Checks how bytes from a terminal become the PC's key codes, feeding a decoder with bytes stamped
 * with made-up times, so no test sleeps or needs a terminal. Most rows live in one table, which is
 * run once as written and again cut at every byte, so a row states both a key's code and that
 * splitting its bytes does not change it. The later tests drive the decoder call by call to pin
 * its deadlines, its bound on pending bytes and the names taken from terminfo. Codes are appended
 * to the caller's vector, and what is still pending comes out only with later bytes or a timeout
 * call.
 */
#include "terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using codes = std::vector<uint8_t>;

// One read from the terminal. Arrivals in a row are in time order, since the decoder measures its
// waits from the times it is given.
struct arrival {
  // A std::string made from a literal stops at the first zero byte, so the row for Ctrl+@ builds
  // its single zero with std::string(1, '\0') instead.
  std::string bytes;
  int64_t at_ms;
};

// A row of the table: what is printed on failure, the reads that go in, and every code that must
// come out, in order and with nothing extra.
struct key_case {
  const char* what;
  std::vector<arrival> arrivals;
  // A plain key gives one code, an extended key gives 0 and then its scan code: ESC [ A followed
  // by x is {0, 72, 'x'}. An empty list means the bytes are swallowed.
  codes expected;
};

// Must lie beyond the last arrival plus the longest wait of every case. The longest row has 96
// bytes, so fed byte by byte its last one comes at 95 times the gap between bytes; with a gap of
// 39 ms that is 3705 ms.
constexpr int64_t long_after_ms = 10'000;

// Feeds the arrivals in order, then lets every wait run out.
codes decode(const std::vector<arrival>& arrivals) {
  // A new decoder for each call, so no pending bytes or deadline leak from one case into the next.
  pc::key_decoder decoder;
  codes out;
  for (const arrival& a : arrivals) pc::decode_key_bytes(decoder, a.bytes, a.at_ms, out);
  // Without this a lone ESC, or ESC O meant as Alt+O, would stay pending and never show in the
  // result, because nothing follows to settle it.
  pc::decode_key_timeout(decoder, long_after_ms, out);
  return out;
}

// The pair the PC gives for a key with no character: two(59) is {0, 59}, which is F1.
codes two(uint8_t scan_code) {
  return {0, scan_code};
}

// Each row is also run split at every byte, unless one of its arrivals comes at or after the lone
// ESC wait, so a new row must hold for that too. Some literals are written in two parts, as "\x1b"
// "1", because a \x escape takes in all the hex digits after it and would read "\x1b1" as one
// character. In the numbered sequences the modifier is 1 plus its bits, Shift 1, Alt 2, Ctrl 4 and
// Num Lock 128: 5 is Ctrl, 6 is Ctrl+Shift and 133 is Ctrl with Num Lock on.
const std::vector<key_case> key_cases = {
    {"printable characters", {{"aZ5 ~", 0}}, {'a', 'Z', '5', ' ', '~'}},
    {"Enter as CR", {{"\r", 0}}, {13}},
    {"Enter as LF", {{"\n", 0}}, {13}},
    {"Backspace as DEL", {{"\x7f", 0}}, {8}},
    {"Backspace as BS", {{"\b", 0}}, {8}},
    {"Tab", {{"\t", 0}}, {9}},
    {"Ctrl+A, Ctrl+C, Ctrl+Z", {{"\x01\x03\x1a", 0}}, {1, 3, 26}},
    {"Ctrl+@ as two codes", {{std::string(1, '\0'), 0}}, two(3)},
    {"lone ESC", {{"\x1b", 0}}, {27}},
    {"ESC twice", {{"\x1b\x1b", 0}}, {27, 27}},
    {"ESC, then a key after the wait", {{"\x1b", 0}, {"a", 40}}, {27, 'a'}},
    {"F1 xterm", {{"\x1bOP", 0}}, two(59)},
    {"F1 VT220", {{"\x1b[11~", 0}}, two(59)},
    {"F1 Linux console", {{"\x1b[[A", 0}}, two(59)},
    {"F4 xterm", {{"\x1bOS", 0}}, two(62)},
    {"F5", {{"\x1b[15~", 0}}, two(63)},
    {"F5 Linux console", {{"\x1b[[E", 0}}, two(63)},
    {"F6", {{"\x1b[17~", 0}}, two(64)},
    {"F10", {{"\x1b[21~", 0}}, two(68)},
    {"F11", {{"\x1b[23~", 0}}, two(133)},
    {"F12", {{"\x1b[24~", 0}}, two(134)},
    {"Shift+F1", {{"\x1b[1;2P", 0}}, two(84)},
    {"Ctrl+F1", {{"\x1b[1;5P", 0}}, two(94)},
    {"Shift+F3 in rxvt and the Linux console", {{"\x1b[25~", 0}}, two(86)},
    {"Shift+F4 in rxvt and the Linux console", {{"\x1b[26~", 0}}, two(87)},
    {"Shift+F6 in rxvt and the Linux console", {{"\x1b[29~", 0}}, two(89)},
    {"Shift+F10 in rxvt and the Linux console", {{"\x1b[34~", 0}}, two(93)},
    {"Ctrl+Shift+F3 in rxvt", {{"\x1b[25^", 0}}, two(96)},
    {"Alt+F4", {{"\x1b[1;3S", 0}}, two(107)},
    {"Shift+F5", {{"\x1b[15;2~", 0}}, two(88)},
    {"Ctrl+F12", {{"\x1b[24;5~", 0}}, two(138)},
    {"Up", {{"\x1b[A", 0}}, two(72)},
    {"Up in application mode", {{"\x1bOA", 0}}, two(72)},
    {"Down", {{"\x1b[B", 0}}, two(80)},
    {"Right", {{"\x1b[C", 0}}, two(77)},
    {"Left", {{"\x1b[D", 0}}, two(75)},
    {"Ctrl+Up", {{"\x1b[1;5A", 0}}, two(141)},
    {"Ctrl+Down", {{"\x1b[1;5B", 0}}, two(145)},
    {"Ctrl+Right", {{"\x1b[1;5C", 0}}, two(116)},
    {"Ctrl+Left", {{"\x1b[1;5D", 0}}, two(115)},
    {"Ctrl+Shift+Left", {{"\x1b[1;6D", 0}}, two(115)},
    {"Shift+Up", {{"\x1b[1;2A", 0}}, two(72)},
    {"Alt+Up", {{"\x1b[1;3A", 0}}, two(152)},
    {"Meta+Up as Alt", {{"\x1b[1;9A", 0}}, two(152)},
    {"Alt+Down", {{"\x1b[1;3B", 0}}, two(160)},
    {"Alt+Left", {{"\x1b[1;3D", 0}}, two(155)},
    {"Alt+Right", {{"\x1b[1;3C", 0}}, two(157)},
    {"Alt+Home", {{"\x1b[1;3H", 0}}, two(151)},
    {"Alt+End", {{"\x1b[1;3F", 0}}, two(159)},
    {"Alt+PgUp", {{"\x1b[5;3~", 0}}, two(153)},
    {"Alt+PgDn", {{"\x1b[6;3~", 0}}, two(161)},
    {"Alt+Ins", {{"\x1b[2;3~", 0}}, two(162)},
    {"Alt+Del", {{"\x1b[3;3~", 0}}, two(163)},
    {"Ctrl+Home", {{"\x1b[1;5H", 0}}, two(119)},
    {"Ctrl+PgDn", {{"\x1b[6;5~", 0}}, two(118)},
    {"Ctrl+Up in old xterm", {{"\x1bO5A", 0}}, two(141)},
    {"Alt+Up in rxvt", {{"\x1b\x1b[A", 0}}, two(152)},
    {"Shift+Up in rxvt", {{"\x1b[a", 0}}, two(72)},
    {"Ctrl+Up in rxvt", {{"\x1bOa", 0}}, two(141)},
    {"Ctrl+PgUp in rxvt", {{"\x1b[5^", 0}}, two(132)},
    {"Shift+Ins in rxvt", {{"\x1b[2$", 0}}, two(82)},
    {"keypad 5 with Num Lock off", {{"\x1b[E", 0}}, two(76)},
    {"Home xterm", {{"\x1b[H", 0}}, two(71)},
    {"Home VT220", {{"\x1b[1~", 0}}, two(71)},
    {"Home rxvt", {{"\x1b[7~", 0}}, two(71)},
    {"End xterm", {{"\x1b[F", 0}}, two(79)},
    {"End VT220", {{"\x1b[4~", 0}}, two(79)},
    {"End in application mode", {{"\x1bOF", 0}}, two(79)},
    {"PgUp", {{"\x1b[5~", 0}}, two(73)},
    {"PgDn", {{"\x1b[6~", 0}}, two(81)},
    {"Ins", {{"\x1b[2~", 0}}, two(82)},
    {"Del", {{"\x1b[3~", 0}}, two(83)},
    {"Shift+Tab", {{"\x1b[Z", 0}}, two(15)},
    {"keypad Enter and digit in application mode", {{"\x1bOM\x1bOp", 0}}, {13, '0'}},
    {"Alt+x", {{"\x1bx", 0}}, two(45)},
    {"Alt+Shift+X", {{"\x1bX", 0}}, two(45)},
    {"Alt+q", {{"\x1bq", 0}}, two(16)},
    {"Alt+m", {{"\x1bm", 0}}, two(50)},
    {"Alt+1",
     {{"\x1b"
       "1",
       0}},
     two(120)},
    {"Alt+0",
     {{"\x1b"
       "0",
       0}},
     two(129)},
    {"Alt+O alone, after the wait", {{"\x1bO", 0}}, two(24)},
    {"Alt+[ alone, after the wait", {{"\x1b[", 0}}, two(26)},
    {"Alt+]", {{"\x1b]", 0}}, two(27)},
    {"Alt+\\", {{"\x1b\\", 0}}, two(43)},
    {"Alt+,", {{"\x1b,", 0}}, two(51)},
    {"Alt+Shift+, as Alt+,", {{"\x1b<", 0}}, two(51)},
    {"Alt+.", {{"\x1b.", 0}}, two(52)},
    {"Alt+/", {{"\x1b/", 0}}, two(53)},
    {"Alt+;", {{"\x1b;", 0}}, two(39)},
    {"Alt+'", {{"\x1b'", 0}}, two(40)},
    {"Alt+`", {{"\x1b`", 0}}, two(41)},
    {"Alt+-", {{"\x1b-", 0}}, two(130)},
    {"Alt+Shift+1", {{"\x1b!", 0}}, two(120)},
    {"Alt+Backspace", {{"\x1b\x7f", 0}}, two(14)},
    {"Alt+Tab", {{"\x1b\t", 0}}, two(165)},
    {"Alt+Enter", {{"\x1b\r", 0}}, two(28)},
    {"Alt+Space", {{"\x1b ", 0}}, {' '}},
    {"Ctrl+Alt+A", {{"\x1b\x01", 0}}, two(30)},
    {"Ctrl+\\, Ctrl+], Ctrl+^, Ctrl+_", {{"\x1c\x1d\x1e\x1f", 0}}, {28, 29, 30, 31}},
    // Keys named by their character: xterm's modifyOtherKeys, then CSI u.
    {"Ctrl+Tab", {{"\x1b[27;5;9~", 0}}, two(148)},
    {"Alt+Tab by character", {{"\x1b[27;3;9~", 0}}, two(165)},
    {"Ctrl+[ by character", {{"\x1b[27;5;91~", 0}}, {27}},
    {"Ctrl+2 by character", {{"\x1b[27;5;50~", 0}}, two(3)},
    {"Ctrl+Enter", {{"\x1b[27;5;13~", 0}}, {10}},
    {"Shift+A by character", {{"\x1b[27;2;65~", 0}}, {'A'}},
    {"Alt+, by character", {{"\x1b[27;3;44~", 0}}, two(51)},
    {"Ctrl+; has no code", {{"\x1b[27;5;59~x", 0}}, {'x'}},
    // What plain xterm sends for these (ESC for Ctrl+3, 31 for Ctrl+/) is another key's.
    {"Ctrl+3 has no code", {{"\x1b[27;5;51~x", 0}}, {'x'}},
    {"Ctrl+1, +4, +5, +7, +8 and +/ have none",
     {{"\x1b[27;5;49~\x1b[27;5;52~\x1b[27;5;53~"
       "\x1b[27;5;55~\x1b[27;5;56~\x1b[27;5;47~x",
       0}},
     {'x'}},
    {"Ctrl+- is 31", {{"\x1b[27;5;45~", 0}}, {31}},
    {"Ctrl+C, Ctrl+Z by character", {{"\x1b[27;5;99~\x1b[27;5;122~", 0}}, {3, 26}},
    {"Ctrl+Tab as CSI u", {{"\x1b[9;5u", 0}}, two(148)},
    {"Ctrl+A as CSI u", {{"\x1b[97;5u", 0}}, {1}},
    {"Shift+a as CSI u", {{"\x1b[97;2u", 0}}, {'A'}},
    {"ESC as CSI u", {{"\x1b[27u", 0}}, {27}},
    {"Enter as CSI u", {{"\x1b[13u", 0}}, {13}},
    {"Alt+Backspace as CSI u", {{"\x1b[127;3u", 0}}, two(14)},
    {"Ctrl+Alt+Shift+a as CSI u, with its shifted key", {{"\x1b[97:65;8u", 0}}, two(30)},
    {"accented letter as CSI u", {{"\x1b[233u", 0}}, {0x82}},
    {"a key the PC lacks as CSI u (kitty's F13)", {{"\x1b[57376uz", 0}}, {'z'}},
    {"a key let go, reported by kitty", {{"\x1b[97;1:3u\x1b[97;1:1u", 0}}, {'a'}},
    // Kitty's codes for the keypad: a digit's code types it (kitty gives the Num Lock bit, 128,
    // only to keys that type no text), a function's code gives the PC's two codes; Shift turns
    // the lock round as on the PC.
    {"keypad Enter with Num Lock on", {{"\x1b[57414;129u", 0}}, {13}},
    {"keypad Enter, Ctrl+ and Alt+",
     {{"\x1b[57414u\x1b[57414;133u\x1b[57414;3u", 0}},
     {13, 10, 0, 166}},
    {"keypad digits and point",
     {{"\x1b[57399u\x1b[57400;129u\x1b[57401u\x1b[57402u\x1b[57403u\x1b[57404u"
       "\x1b[57405u\x1b[57406u\x1b[57407u\x1b[57408;129u\x1b[57409u",
       0}},
     {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.'}},
    {"keypad operators, = and separator",
     {{"\x1b[57410u\x1b[57411u\x1b[57412;129u\x1b[57413u\x1b[57415u\x1b[57416u", 0}},
     {'/', '*', '-', '+', '=', ','}},
    {"keypad operators with Ctrl",
     {{"\x1b[57410;5u\x1b[57411;5u\x1b[57412;133u\x1b[57413;5u", 0}},
     {0, 149, 0, 150, 0, 142, 0, 144}},
    {"keypad operators with Alt",
     {{"\x1b[57410;3u\x1b[57411;3u\x1b[57412;3u\x1b[57413;131u", 0}},
     {0, 164, 0, 55, 0, 74, 0, 78}},
    {"keypad with Num Lock off: Left, Right, Up, Down",
     {{"\x1b[57417u\x1b[57418u\x1b[57419u\x1b[57420u", 0}},
     {0, 75, 0, 77, 0, 72, 0, 80}},
    {"keypad with Num Lock off: PgUp, PgDn, Home, End, Ins, Del, 5",
     {{"\x1b[57421u\x1b[57422u\x1b[57423u\x1b[57424u\x1b[57425u\x1b[57426u\x1b[57427u", 0}},
     {0, 73, 0, 81, 0, 71, 0, 79, 0, 82, 0, 83, 0, 76}},
    {"Shift+keypad 1 with Num Lock on is End", {{"\x1b[57424;130u", 0}}, two(79)},
    {"Shift+keypad 1 with Num Lock off is 1", {{"\x1b[57400;2u", 0}}, {'1'}},
    {"Ctrl+keypad 1, as digit or as End", {{"\x1b[57400;5u\x1b[57424;133u", 0}}, {0, 117, 0, 117}},
    {"Ctrl+keypad 7, 9, 3 as digits",
     {{"\x1b[57406;5u\x1b[57408;5u\x1b[57402;5u", 0}},
     {0, 119, 0, 132, 0, 118}},
    {"Ctrl+keypad arrows and 5",
     {{"\x1b[57417;5u\x1b[57418;5u\x1b[57419;5u\x1b[57420;5u"
       "\x1b[57427;5u",
       0}},
     {0, 115, 0, 116, 0, 141, 0, 145, 0, 143}},
    {"Ctrl+keypad Ins and Del", {{"\x1b[57425;5u\x1b[57409;5u", 0}}, {0, 146, 0, 147}},
    {"Alt+keypad digits and functions have no code",
     {{"\x1b[57400;3u\x1b[57424;3u\x1b[57404;131ux", 0}},
     {'x'}},
    {"kitty's event types and text on a keypad key",
     {{"\x1b[57414;129:1u\x1b[57414;129:2u\x1b[57414;129:3u\x1b[57400;129:1;49u"
       "\x1b[57400;129:3;49u",
       0}},
     {13, 13, '1'}},
    {"ESC then a letter within the wait is Alt", {{"\x1b", 0}, {"a", 10}}, two(30)},
    {"unknown sequence swallowed", {{"\x1b[99~z", 0}}, {'z'}},
    {"mouse report swallowed", {{"\x1b[<0;12;7Mz", 0}}, {'z'}},
    {"bracketed paste marks swallowed", {{"\x1b[200~hi\x1b[201~", 0}}, {'h', 'i'}},
    {"sequence then text in one read", {{"\x1b[Ax", 0}}, {0, 72, 'x'}},
    {"keys typed fast in one read", {{"ab\r\x1b[B\x7f", 0}}, {'a', 'b', 13, 0, 80, 8}},
    {"UTF-8 character of the PC's set", {{"\xc3\xa9", 0}}, {0x82}},
    {"UTF-8 box drawing character", {{"\xe2\x94\x80", 0}}, {0xC4}},
    {"UTF-8 character the PC lacks",
     {{"\xe2\x82\xac"
       "a",
       0}},
     {'a'}},
    {"UTF-8 split across reads", {{"\xc3", 0}, {"\xa9", 5}}, {0x82}},
    {"broken UTF-8 dropped, next byte kept",
     {{"\xc3"
       "a",
       0}},
     {'a'}},
    {"sequence cut by a control byte", {{"\x1b[1\r", 0}}, {13}},
    {"kitty graphics answer dropped", {{"\x1b_Gi=31;OK\x1b\\x", 0}}, {'x'}},
    {"kitty graphics refusal dropped", {{"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", 0}}, {}},
    {"DCS answer dropped", {{"\x1bP1+r636f6c73=323536\x1b\\y", 0}}, {'y'}},
    {"OSC answer ended by BEL dropped", {{"\x1b]11;rgb:0000/0000/0000\x07z", 0}}, {'z'}},
    {"device attributes answer dropped", {{"\x1b[?62;4;22cq", 0}}, {'q'}},
    {"window size answer dropped", {{"\x1b[4;768;1024tq", 0}}, {'q'}},
    {"answer broken off by a key's sequence", {{"\x1b_Gi=31\x1b[A", 0}}, {0, 72}},
    {"Alt+Shift+P alone, after the wait", {{"\x1bP", 0}}, two(25)},
    {"Alt+Shift+- alone, after the wait", {{"\x1b_", 0}}, two(130)},
    {"Alt+Shift+P, then P after the wait", {{"\x1bP", 0}, {"P", pc::reply_wait_ms}}, {0, 25, 'P'}},
    {"mouse report of X10 swallowed", {{"\x1b[M !!z", 0}}, {'z'}},
    {"mouse report of X10 far right, its bytes past ASCII", {{"\x1b[M#\xf0\xc8z", 0}}, {'z'}},
    {"mouse report in UTF-8", {{"\x1b[M \xc3\xa8\xd0\x80z", 0}}, {'z'}},
    {"mouse report in UTF-8 ending in a large value", {{"\x1b[M !\xc4\x80z", 0}}, {'z'}},
    {"mouse report of urxvt swallowed", {{"\x1b[32;120;40Mz", 0}}, {'z'}},
    {"mouse report of SGR, button released", {{"\x1b[<0;12;7mz", 0}}, {'z'}},
    {"device attributes answer longer than a key",
     {{"\x1b[?65;1;2;3;4;6;9;15;16;17;18;21;22;28;29cq", 0}},
     {'q'}},
};

// A row that fails is named by its text and the loop goes on, so one run shows all the rows that
// are wrong.
TEST(TerminalKeys, DecodesTheTable) {
  for (const key_case& c : key_cases) {
    EXPECT_EQ(decode(c.arrivals), c.expected) << c.what;
  }
}

// However a key's bytes arrive split, as long as each part comes within the wait of the one
// before, the key comes out the same: a split sequence is never ESC.
TEST(TerminalKeys, SequencesSplitAnywhereDecodeTheSame) {
  // The longest gap that still joins two parts, as the wait is over at exactly
  // lone_escape_wait_ms. A longer gap would turn a leading ESC into a key of its own.
  constexpr int64_t gap_ms = pc::lone_escape_wait_ms - 1;
  for (const key_case& c : key_cases) {
    std::string bytes;
    // Marks rows in which the pause itself carries meaning. ESC with "a" 40 ms later is two keys,
    // but the same bytes joined are Alt+a, so their expected codes would not hold here. Rows whose
    // parts come sooner, such as the one with "a" after 10 ms, are kept.
    bool has_late_part = false;
    for (const arrival& a : c.arrivals) {
      bytes += a.bytes;
      has_late_part = has_late_part || a.at_ms >= pc::lone_escape_wait_ms;
    }
    if (has_late_part) continue;
    // Starts at 1 and ends before the size so that neither part is empty. A row of one byte skips
    // this loop and is fed only by the pass below.
    for (size_t split = 1; split < bytes.size(); ++split) {
      EXPECT_EQ(decode({{bytes.substr(0, split), 0}, {bytes.substr(split), gap_ms}}), c.expected)
          << c.what << ", split after byte " << split;
    }
    std::vector<arrival> one_by_one;
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Byte i comes at i times the gap, so a sequence of five bytes takes four gaps, far more
      // than one wait in all. It still decodes because the wait is counted from the latest byte,
      // not the first.
      one_by_one.push_back({bytes.substr(i, 1), static_cast<int64_t>(i) * gap_ms});
    }
    EXPECT_EQ(decode(one_by_one), c.expected) << c.what << ", byte by byte";
  }
}

// Pins both sides of the deadline: one millisecond early nothing comes out, and at the deadline
// itself the ESC does.
TEST(TerminalKeys, LoneEscapeWaitsExactlyItsTime) {
  pc::key_decoder decoder;
  codes out;
  // INT64_MAX stands for no deadline, so a caller that sleeps until the deadline has nothing to
  // wake for while no bytes are pending.
  EXPECT_EQ(pc::key_decoder_deadline(decoder), INT64_MAX);
  // Arrives at 1000 rather than 0, so that a deadline counted from zero instead of from the
  // arrival would be noticed.
  pc::decode_key_bytes(decoder, "\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pc::key_decoder_deadline(decoder), 1000 + pc::lone_escape_wait_ms);
  pc::decode_key_timeout(decoder, 1000 + pc::lone_escape_wait_ms - 1, out);
  EXPECT_TRUE(out.empty());
  pc::decode_key_timeout(decoder, 1000 + pc::lone_escape_wait_ms, out);
  EXPECT_EQ(out, codes{27});
  // Once given out, the ESC is no longer pending, so a later timeout call cannot give it a second
  // time.
  EXPECT_EQ(pc::key_decoder_deadline(decoder), INT64_MAX);
}

// Each byte of a sequence restarts the wait, so a slow link that spreads a sequence wider than
// the wait in all still gives the key.
TEST(TerminalKeys, EachByteRestartsTheWait) {
  pc::key_decoder decoder;
  codes out;
  pc::decode_key_bytes(decoder, "\x1b", 0, out);
  // Only this first gap falls under the short wait for a lone ESC, so lone_escape_wait_ms must be
  // above 20. The table's row with "a" at 40 ms needs it to be no more than 40.
  pc::decode_key_bytes(decoder, "[", 20, out);
  pc::decode_key_timeout(decoder, 40, out);
  pc::decode_key_bytes(decoder, "2", 40, out);
  pc::decode_key_bytes(decoder, "4", 60, out);
  pc::decode_key_timeout(decoder, 80, out);
  // Checked before the last byte: neither timeout call may have settled the unfinished ESC [ 2 4
  // as Alt+[ or as typed digits.
  EXPECT_TRUE(out.empty());
  pc::decode_key_bytes(decoder, "~", 80, out);
  // ESC [ 24 ~ is F12, whose last byte came 80 ms after its first.
  EXPECT_EQ(out, two(134));
}

// A sequence begun waits for its next byte as long as a terminal may take to send it; ESC alone,
// ESC ESC and a character's first byte only as long as a key's bytes come apart.
TEST(TerminalKeys, ASequenceBegunWaitsLongerThanALoneEscape) {
  // Each case is one input cut in two, run once with the rest just in time and once one
  // millisecond later. The trailing q is a typed key, which must come out either way.
  const struct {
    const char* what;
    std::string first, rest;
    codes in_time, late;  // the rest just within its wait, just after it
  } cases[] = {
      {"an answer cut in two", "\x1b[?62;", "4cq", {'q'}, {'4', 'c', 'q'}},
      {"an answer cut after its introducer",
       "\x1b[",
       "?62cq",
       {'q'},
       {0, 26, '?', '6', '2', 'c', 'q'}},
      {"a string answer cut in two",
       "\x1b_Gi=31",
       ";OK\x1b\\q",
       {'q'},
       {';', 'O', 'K', 0, 43, 'q'}},
      {"a mouse report cut in two", "\x1b[M ", "!!q", {'q'}, {'!', '!', 'q'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode({{c.first, 0}, {c.rest, pc::reply_wait_ms - 1}}), c.in_time) << c.what;
    EXPECT_EQ(decode({{c.first, 0}, {c.rest, pc::reply_wait_ms}}), c.late) << c.what;
  }
  // The short wait applies while ESC stands alone, so this is not Up but three keys. The list has
  // parentheses round it because the commas in its braces would otherwise part the macro's
  // arguments.
  EXPECT_EQ(decode({{"\x1b", 0}, {"[A", pc::lone_escape_wait_ms}}), (codes{27, '[', 'A'}));
  // The first byte is dropped when its wait ends, and the second is no character by itself, so
  // nothing comes out. In time, the pair would give 0x82.
  EXPECT_EQ(decode({{"\xc3", 0}, {"\xa9", pc::lone_escape_wait_ms}}), codes{});
}

// Answers far longer than any key are still swallowed whole, arriving in reads of a terminal's
// usual size; past the bound, without being kept.
TEST(TerminalKeys, LongAnswersAreSwallowedWhole) {
  // One answer of each kind: a numbered one, one past the bound whose number begins with 1 as
  // Home's does, and a string closed by ESC \.
  const std::string cases[] = {
      "\x1b[?" + std::string(4000, '1') + "c",
      "\x1b[" + std::string(10'000, '1') + "~",  // past the bound: no Home from its first number
      "\x1bP" + std::string(4000, 'a') + "\x1b\\",
  };
  // Small enough that every answer spans many reads: the first is 4005 bytes with its q, so 15
  // full reads and one of 165.
  constexpr size_t read_size = 256;
  for (const std::string& answer : cases) {
    pc::key_decoder decoder;
    codes out;
    const std::string bytes = answer + "q";
    for (size_t at = 0; at < bytes.size(); at += read_size) {
      // Every read has time 0, so no wait can run out and only the bytes themselves can end the
      // answer. The view is cut short at the end of the bytes, which makes the last read smaller.
      pc::decode_key_bytes(decoder, std::string_view(bytes).substr(at, read_size), 0, out);
      // Checked after each read, not only at the end, since the bytes held must stay within the
      // bound while the answer is still coming in.
      EXPECT_LE(decoder.pending.size(), pc::longest_sequence);
    }
    // No timeout call comes first: the q must be given at once, which shows that the answer ended
    // at its own last byte.
    EXPECT_EQ(out, codes{'q'}) << answer.size() << " bytes";
  }
}

// Bytes that come late settle what was pending first, even without a timeout call between.
TEST(TerminalKeys, LateBytesSettleThePendingEscapeFirst) {
  pc::key_decoder decoder;
  codes out;
  pc::decode_key_bytes(decoder, "\x1b", 0, out);
  // The time passed with these bytes is enough to settle the ESC before they are read. Joined to
  // it, they would be Up, {0, 72}.
  pc::decode_key_bytes(decoder, "[A", 100, out);
  EXPECT_EQ(out, (codes{27, '[', 'A'}));
}

// Sequences the terminals above do not send, as a terminal's terminfo entry names them: FreeBSD's
// console (cons25, as infocmp shows it) sends ESC [ M for F1 and ESC [ G for PgDn. A sequence the
// decoder knows keeps its meaning whatever the entry says: the Linux console's kf13 is
// ESC [ 25 ~, which is its Shift+F3, not terminfo's Shift+F1.
TEST(TerminalKeys, KeysNamedByTerminfo) {
  // All the cases share this decoder and its names, and each starts again at time 0. That works
  // because the timeout call at the end of each leaves nothing pending.
  pc::key_decoder decoder;
  // Function keys are numbered in groups of twelve: kf1 to kf12 are plain, kf13 is Shift+F1, kf25
  // is Ctrl+F1 and kf49 is Alt+F1. kf64 and kbs are here as names that give no key. kf13 is listed
  // twice, the second time with a sequence that the decoder already knows.
  decoder.terminfo_keys = {{"kf1", "\x1b[M"},    {"kf12", "\x1b[X"},   {"kf13", "\x1b[Y"},
                           {"kf25", "\x1b[k"},   {"knp", "\x1b[G"},    {"kich1", "\x1b[L"},
                           {"kf13", "\x1b[25~"}, {"kf49", "\x1b[99~"}, {"kf64", "\x1b[98~"},
                           {"kbs", "\x1b[97~"}};
  struct named_case {
    const char* what;
    std::string bytes;
    codes expected;
  };
  // The rows ending in x show that a sequence without a key is swallowed whole and that typing
  // goes on right after it.
  const named_case cases[] = {
      {"F1 as cons25", "\x1b[M", two(59)},
      {"F12 as cons25", "\x1b[X", two(134)},
      {"Shift+F1 as kf13", "\x1b[Y", two(84)},
      {"Ctrl+F1 as kf25", "\x1b[k", two(94)},
      {"Alt+F1 as kf49", "\x1b[99~", two(104)},
      {"PgDn as knp", "\x1b[G", two(81)},
      {"Ins as kich1", "\x1b[L", two(82)},
      {"a known sequence keeps its meaning", "\x1b[25~", two(86)},
      {"no such function key", "\x1b[98~x", {'x'}},
      {"no key the decoder knows by that name", "\x1b[97~x", {'x'}},
      {"a sequence the entry does not name", "\x1b[Kx", {'x'}},
  };
  for (const named_case& c : cases) {
    codes out;
    pc::decode_key_bytes(decoder, c.bytes, 0, out);
    // Lets a sequence that could still go on come to its end, such as ESC [ M, which also begins a
    // mouse report.
    pc::decode_key_timeout(decoder, long_after_ms, out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
  // The names the decoder can make use of, for looking them up in a terminal's entry. Only the
  // presence of a sample is checked, so adding names or changing their order does not break the
  // test.
  const std::vector<std::string> names = pc::terminfo_key_capabilities();
  for (const char* name : {"kf1", "kf48", "kf63", "kcuu1", "khome", "knp", "kcbt"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
