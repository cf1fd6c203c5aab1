// Fuzz target: the terminal's key decoding, fed arbitrary byte streams in arbitrary pieces.
//
// Besides the sanitizers it checks that the pieces a stream arrives in do not matter while they
// follow each other within the lone-ESC wait; that a two-code key's 0 always comes with its scan
// code in the same batch; that what is pending stays within its bound; and that once the wait is
// over nothing is left pending.
//
// Input: one byte seeds where the stream is cut and how long each gap is, the rest is the stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_keys.h"

namespace {

// What the decoder may hold: the longest sequence it waits for, and the byte it gave up on.
constexpr size_t most_pending = pc::longest_sequence + 1;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "terminal_keys_fuzz: %s\n", what);
  std::abort();
}

struct cutter {
  uint32_t state;
  uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
};

void check_batch(const std::vector<uint8_t>& codes, size_t from) {
  for (size_t i = from; i < codes.size(); ++i) {
    if (codes[i] != 0) continue;
    if (i + 1 == codes.size()) fail("a two-code key's 0 came without its scan code");
    ++i;
  }
}

void check_pending(const pc::key_decoder& decoder) {
  if (decoder.pending.size() > most_pending) fail("the decoder holds too much");
}

// Decodes the stream in pieces with gaps; gaps shorter than the wait keep every piece part of one
// burst. A presenter settles the decoder whenever its deadline comes before the next piece.
std::vector<uint8_t> decode_in_pieces(std::string_view stream, uint8_t seed, bool within_wait) {
  pc::key_decoder decoder;
  std::vector<uint8_t> codes;
  cutter cut{seed};
  int64_t now = 1000;
  size_t at = 0;
  while (at < stream.size()) {
    const size_t length = 1 + cut.next() % 8;
    const std::string_view piece = stream.substr(at, length);
    at += piece.size();
    const size_t before = codes.size();
    pc::decode_key_bytes(decoder, piece, now, codes);
    check_batch(codes, before);
    check_pending(decoder);
    const int64_t gap = within_wait ? cut.next() % pc::lone_escape_wait_ms
                                    : cut.next() % (3 * pc::lone_escape_wait_ms);
    now += gap;
    if (pc::key_decoder_deadline(decoder) <= now) {
      const size_t settled = codes.size();
      pc::decode_key_timeout(decoder, now, codes);
      check_batch(codes, settled);
      if (!decoder.pending.empty()) fail("something is still pending after its wait");
    }
  }
  const int64_t deadline = pc::key_decoder_deadline(decoder);
  if (!decoder.pending.empty()) {
    if (deadline <= now) fail("a deadline that has passed was not settled");
    const size_t settled = codes.size();
    pc::decode_key_timeout(decoder, deadline - 1, codes);
    if (codes.size() != settled) fail("settled before the deadline");
    pc::decode_key_timeout(decoder, deadline, codes);
    check_batch(codes, settled);
    if (!decoder.pending.empty()) fail("something is still pending after its wait");
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<uint8_t> whole = decode_in_pieces(stream, 0, true);
  std::vector<uint8_t> one_piece;
  {
    pc::key_decoder decoder;
    pc::decode_key_bytes(decoder, stream, 1000, one_piece);
    check_batch(one_piece, 0);
    check_pending(decoder);
    pc::decode_key_timeout(decoder, pc::key_decoder_deadline(decoder), one_piece);
  }
  if (whole != one_piece) fail("a burst cut into pieces decodes differently");
  if (decode_in_pieces(stream, data[0], true) != one_piece)
    fail("a burst cut into other pieces decodes differently");
  decode_in_pieces(stream, data[0], false);
  return 0;
}
