#include "terminal_keys.h"

#include <limits>

#include "cp437.h"

namespace pc {

namespace {

constexpr uint8_t escape = 0x1B;
constexpr uint8_t delete_code = 0x7F;
constexpr uint8_t enter_code = 13;
constexpr uint8_t backspace_code = 8;
constexpr uint8_t lone_escape_code = 27;
constexpr uint8_t csi_introducer = '[';
constexpr uint8_t ss3_introducer = 'O';
constexpr uint8_t utf8_continuation_mask = 0xC0;
constexpr uint8_t utf8_continuation = 0x80;
constexpr uint8_t first_non_ascii = 0x80;
// Anything longer is no key: swallow it rather than wait for its end.
constexpr size_t longest_sequence = 32;

// PC scan codes of the two-code keys.
constexpr uint8_t scan_ctrl_at = 3;
constexpr uint8_t scan_shift_tab = 15;
constexpr uint8_t scan_f1 = 59;  // F1 to F10 follow each other
constexpr uint8_t scan_f11 = 133;
constexpr uint8_t scan_f12 = 134;
constexpr uint8_t scan_home = 71;
constexpr uint8_t scan_up = 72;
constexpr uint8_t scan_page_up = 73;
constexpr uint8_t scan_left = 75;
constexpr uint8_t scan_right = 77;
constexpr uint8_t scan_end = 79;
constexpr uint8_t scan_down = 80;
constexpr uint8_t scan_page_down = 81;
constexpr uint8_t scan_insert = 82;
constexpr uint8_t scan_delete = 83;
constexpr uint8_t scan_alt_1 = 120;  // Alt+1 to Alt+9, then Alt+0
constexpr uint8_t scan_alt_0 = 129;
constexpr uint8_t scan_alt_minus = 130;
constexpr uint8_t scan_alt_equals = 131;
constexpr uint8_t scan_alt_letter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

void emit_extended(std::vector<uint8_t>& codes, uint8_t scan_code) {
  codes.push_back(0);
  codes.push_back(scan_code);
}

void emit_plain(uint8_t byte, std::vector<uint8_t>& codes) {
  if (byte == 0) {
    emit_extended(codes, scan_ctrl_at);
  } else if (byte == '\n' || byte == '\r') {
    codes.push_back(enter_code);
  } else if (byte == delete_code) {
    codes.push_back(backspace_code);
  } else {
    codes.push_back(byte);
  }
}

size_t utf8_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void emit_utf8(const std::string& bytes, std::vector<uint8_t>& codes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  constexpr uint8_t payload_bits = 6;
  constexpr uint8_t payload_mask = 0x3F;
  const uint8_t lead_mask = bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07;
  char32_t code_point = lead & lead_mask;
  for (size_t i = 1; i < bytes.size(); ++i) {
    code_point = (code_point << payload_bits) | (static_cast<uint8_t>(bytes[i]) & payload_mask);
  }
  const int byte = unicode_to_cp437(code_point);
  if (byte >= 0) codes.push_back(static_cast<uint8_t>(byte));
}

// The number a sequence's parameters start with; 1 when there is none, as the terminals mean it.
int first_parameter(std::string_view parameters) {
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    constexpr int too_large = 10000;
    if (value < too_large) value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : 1;
}

struct sequence_key {
  int tag;  // the final byte, or the number before '~'
  uint8_t scan_code;
};

constexpr sequence_key letter_keys[] = {
    {'A', scan_up},  {'B', scan_down}, {'C', scan_right},  {'D', scan_left},   {'H', scan_home},
    {'F', scan_end}, {'P', scan_f1},   {'Q', scan_f1 + 1}, {'R', scan_f1 + 2}, {'S', scan_f1 + 3},
};

constexpr sequence_key tilde_keys[] = {
    {1, scan_home},      {2, scan_insert},  {3, scan_delete},  {4, scan_end},     {5, scan_page_up},
    {6, scan_page_down}, {7, scan_home},    {8, scan_end},     {11, scan_f1},     {12, scan_f1 + 1},
    {13, scan_f1 + 2},   {14, scan_f1 + 3}, {15, scan_f1 + 4}, {17, scan_f1 + 5}, {18, scan_f1 + 6},
    {19, scan_f1 + 7},   {20, scan_f1 + 8}, {21, scan_f1 + 9}, {23, scan_f11},    {24, scan_f12},
};

template <size_t N>
void emit_from(const sequence_key (&table)[N], int tag, std::vector<uint8_t>& codes) {
  for (const sequence_key& k : table) {
    if (k.tag == tag) {
      emit_extended(codes, k.scan_code);
      return;
    }
  }
}

// A complete CSI sequence: ESC [ parameters final. Modifiers (";5" and the like) are dropped, so
// Ctrl+Up is Up. Private sequences (mouse, replies) and keys the PC lacks are swallowed.
void emit_csi(std::string_view parameters, uint8_t final_byte, std::vector<uint8_t>& codes) {
  if (!parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?') return;
  if (final_byte == '~') {
    emit_from(tilde_keys, first_parameter(parameters), codes);
  } else if (final_byte == 'Z') {
    emit_extended(codes, scan_shift_tab);
  } else {
    emit_from(letter_keys, final_byte, codes);
  }
}

// ESC O final: the cursor keys in application mode, F1 to F4, and the keypad.
void emit_ss3(uint8_t final_byte, std::vector<uint8_t>& codes) {
  constexpr std::string_view keypad = "*+,-./0123456789";  // 'j' to 'y'
  if (final_byte == 'M') {
    codes.push_back(enter_code);
  } else if (final_byte == 'X') {
    codes.push_back('=');
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    codes.push_back(static_cast<uint8_t>(keypad[final_byte - 'j']));
  } else {
    emit_from(letter_keys, final_byte, codes);
  }
}

void emit_alt(uint8_t byte, std::vector<uint8_t>& codes) {
  if (byte >= 'a' && byte <= 'z') {
    emit_extended(codes, scan_alt_letter[byte - 'a']);
  } else if (byte >= 'A' && byte <= 'Z') {
    emit_extended(codes, scan_alt_letter[byte - 'A']);
  } else if (byte >= '1' && byte <= '9') {
    emit_extended(codes, static_cast<uint8_t>(scan_alt_1 + byte - '1'));
  } else if (byte == '0') {
    emit_extended(codes, scan_alt_0);
  } else if (byte == '-') {
    emit_extended(codes, scan_alt_minus);
  } else if (byte == '=') {
    emit_extended(codes, scan_alt_equals);
  } else {
    emit_plain(byte, codes);  // the PC has no Alt form of it: the key alone
  }
}

bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool is_parameter_or_intermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

void feed(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes);

// A byte that cannot go on the sequence pending: the sequence is dropped and the byte read
// afresh, so that it is neither lost nor taken for part of a key.
void restart_with(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  d.pending.clear();
  feed(d, b, codes);
}

void feed_sequence(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  if (p.size() == 1) {
    if (b == csi_introducer || b == ss3_introducer || b == escape) {
      p.push_back(static_cast<char>(b));
    } else if (b >= first_non_ascii) {
      restart_with(d, b, codes);
    } else {
      p.clear();
      emit_alt(b, codes);
    }
    return;
  }
  if (static_cast<uint8_t>(p[1]) == escape) {
    // ESC ESC: either ESC twice or Alt on a sequence that follows (rxvt's Alt+Up).
    if (p.size() == 2 && (b == csi_introducer || b == ss3_introducer)) {
      p.erase(0, 1);
      p.push_back(static_cast<char>(b));
      return;
    }
    codes.push_back(lone_escape_code);
    p.erase(0, 1);
    feed_sequence(d, b, codes);
    return;
  }
  const bool csi = static_cast<uint8_t>(p[1]) == csi_introducer;
  if (csi && p.size() == 2 && b == csi_introducer) {  // the Linux console's ESC [ [ A for F1
    p.push_back(static_cast<char>(b));
    return;
  }
  if (csi && p.size() == 3 && static_cast<uint8_t>(p[2]) == csi_introducer) {
    p.clear();
    if (b >= 'A' && b <= 'E') {
      emit_extended(codes, static_cast<uint8_t>(scan_f1 + b - 'A'));
    } else if (!is_final_byte(b)) {
      feed(d, b, codes);
    }
    return;
  }
  if (is_final_byte(b)) {
    const std::string parameters = p.substr(2);
    p.clear();
    if (csi) {
      emit_csi(parameters, b, codes);
    } else {
      emit_ss3(b, codes);
    }
  } else if (is_parameter_or_intermediate(b)) {
    p.push_back(static_cast<char>(b));
    if (p.size() > longest_sequence) p.clear();
  } else {
    restart_with(d, b, codes);
  }
}

void feed(key_decoder& d, uint8_t b, std::vector<uint8_t>& codes) {
  std::string& p = d.pending;
  if (p.empty()) {
    if (b == escape || utf8_length(b) > 0) {
      p.push_back(static_cast<char>(b));
    } else if (b < first_non_ascii) {
      emit_plain(b, codes);
    }
    return;
  }
  if (static_cast<uint8_t>(p[0]) == escape) {
    feed_sequence(d, b, codes);
    return;
  }
  if ((b & utf8_continuation_mask) != utf8_continuation) {
    restart_with(d, b, codes);
    return;
  }
  p.push_back(static_cast<char>(b));
  if (p.size() == utf8_length(static_cast<uint8_t>(p[0]))) {
    emit_utf8(p, codes);
    p.clear();
  }
}

}  // namespace

void decode_key_bytes(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint8_t>& codes) {
  decode_key_timeout(decoder, now_ms, codes);
  for (char c : bytes) feed(decoder, static_cast<uint8_t>(c), codes);
  decoder.last_byte_ms = now_ms;
}

void decode_key_timeout(key_decoder& decoder, int64_t now_ms, std::vector<uint8_t>& codes) {
  std::string& p = decoder.pending;
  if (p.empty() || now_ms < key_decoder_deadline(decoder)) return;
  if (static_cast<uint8_t>(p[0]) == escape) {
    if (p.size() == 1) {
      codes.push_back(lone_escape_code);
    } else if (p.size() == 2 && static_cast<uint8_t>(p[1]) == escape) {
      codes.push_back(lone_escape_code);
      codes.push_back(lone_escape_code);
    } else if (p.size() == 2) {
      emit_alt(static_cast<uint8_t>(p[1]), codes);  // Alt+[ or Alt+O on its own
    }
  }
  p.clear();
}

int64_t key_decoder_deadline(const key_decoder& decoder) {
  if (decoder.pending.empty()) return std::numeric_limits<int64_t>::max();
  return decoder.last_byte_ms + lone_escape_wait_ms;
}

}  // namespace pc
