// Turns the bytes a terminal sends for keys into the PC's key codes, with no I/O of its own.
//
// Printable characters (UTF-8, as the PC's characters) come as themselves; Enter is 13 whether
// the terminal sends CR or LF, Backspace 8 whether it sends 8 or 127; the other control bytes
// are the Ctrl keys that send them (Ctrl+letter 1 to 26, Ctrl+\ 28 and so on, NUL Ctrl+2's
// 0,3). The escape sequences of xterm, VT220, rxvt, the Linux console, screen and tmux for the
// function, cursor and editing keys, with the modifiers they carry, ESC before a key's bytes
// for Alt, and the forms that name a key by its character (xterm's modifyOtherKeys and CSI u),
// give the codes of the PC's key table. ESC itself is told from the start of a sequence by a
// short wait: only when nothing follows within lone_escape_wait_ms is it 27. A sequence,
// however it arrives split, is never read as ESC; an unknown one is swallowed whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

constexpr int64_t lone_escape_wait_ms = 25;

struct key_decoder {
  std::string pending;  // the start of a sequence or of a UTF-8 character
  int64_t last_byte_ms = 0;
  bool alt_prefix = false;  // the pending sequence came after an ESC of its own: Alt
};

// Decodes bytes that arrived at now_ms (a monotonic clock), appending the codes they complete.
void decode_key_bytes(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint8_t>& codes);

// Settles what is pending once its wait is over at now_ms: a lone ESC becomes 27, a sequence cut
// short is dropped. Does nothing before key_decoder_deadline.
void decode_key_timeout(key_decoder& decoder, int64_t now_ms, std::vector<uint8_t>& codes);

// When decode_key_timeout will have something to do; INT64_MAX when nothing is pending.
int64_t key_decoder_deadline(const key_decoder& decoder);

}  // namespace pc
