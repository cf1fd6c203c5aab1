// Turns the bytes a terminal sends for keys into the PC's key codes, with no I/O of its own.
//
// Printable characters (UTF-8, as the PC's characters) come as themselves; Enter is 13 whether
// the terminal sends CR or LF, Backspace 8 whether it sends 8 or 127; the other control bytes
// are the Ctrl keys that send them (Ctrl+letter 1 to 26, Ctrl+\ 28 and so on, NUL Ctrl+2's
// 0,3). The escape sequences of xterm, VT220, rxvt, the Linux console, screen and tmux for the
// function, cursor and editing keys, with the modifiers they carry, ESC before a key's bytes
// for Alt, and the forms that name a key by its character (xterm's modifyOtherKeys and CSI u),
// with kitty's own codes for the keypad's keys (and a release kitty reports is no key),
// give the codes of the PC's key table. ESC itself is told from the start of a sequence by a
// short wait: only when nothing follows within lone_escape_wait_ms is it 27. A sequence begun
// (ESC and the byte that introduces it) waits up to reply_wait_ms for each byte that follows, so
// that one a terminal sends late or in pieces is never read as keys; one unknown to those
// terminals and to the terminal's terminfo entry is swallowed whole, and one longer than any key
// or answer (4 KB) is swallowed to its end without being kept. Function keys in terminfo follow
// its numbering: kf1 to kf12 plain, kf13 to kf24 with Shift, then Ctrl, Ctrl+Shift, Alt,
// Alt+Shift. So are the terminal's answers to queries swallowed, whenever they come: its reports
// (CSI with a private marker) and its strings (APC, DCS, OSC, PM, SOS, up to ESC \ or BEL),
// told from Alt with _ P ] ^ X by a byte that follows within the wait. Mouse reports, which the
// program never asks for but another program may have left on, are swallowed in every encoding:
// X10's raw bytes after ESC [ M, their UTF-8 form, SGR's and urxvt's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

constexpr int64_t lone_escape_wait_ms = 25;
// A terminal over a slow link may take this long between the pieces of one answer.
constexpr int64_t reply_wait_ms = 300;
// The most of a sequence the decoder keeps: one longer is no key and no answer it reads, and is
// swallowed to its end without being kept.
constexpr size_t longest_sequence = 4096;

// A key as the terminal's terminfo entry names it: its capability (kf1 to kf63, kcuu1, khome
// and the rest) and the bytes the terminal sends for it.
struct named_key {
  std::string capability;
  std::string bytes;
};

struct key_decoder {
  // The terminal's own names for its keys, read where the sequences of the terminals above say
  // nothing (a sequence they do not know, or one that gives no code), so that no key the
  // terminal's description names is lost.
  std::vector<named_key> terminfo_keys;
  std::string pending;  // the start of a sequence or of a UTF-8 character
  int64_t last_byte_ms = 0;
  bool alt_prefix = false;  // the pending sequence came after an ESC of its own: Alt
};

// The capabilities of a terminfo entry that name keys the decoder knows.
std::vector<std::string> terminfo_key_capabilities();

// Decodes bytes that arrived at now_ms (a monotonic clock), appending the codes they complete.
void decode_key_bytes(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint8_t>& codes);

// Settles what is pending once its wait is over at now_ms: a lone ESC becomes 27, a sequence cut
// short is dropped. Does nothing before key_decoder_deadline.
void decode_key_timeout(key_decoder& decoder, int64_t now_ms, std::vector<uint8_t>& codes);

// When decode_key_timeout will have something to do; INT64_MAX when nothing is pending.
int64_t key_decoder_deadline(const key_decoder& decoder);

}  // namespace pc
