// Decoding the Base64 text of an image block (the RFC 4648 alphabet A-Z, a-z, 0-9, "+", "/").
// Every other byte, CR, LF, blank and "=" among them, is skipped; in particular "=" does not end
// a group, so padding in the middle of a text shifts what follows it. The state carries a group
// that is not yet complete from one piece of text to the next, so a text may arrive in pieces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

struct tBase64State {
    uint32_t position = 0; // characters of the current group seen so far, 0 to 3
    uint8_t partial = 0;   // the bits of the next byte that those characters gave
};

// Answered when the text holds more complete bytes than the output has room for.
constexpr int64_t kBase64CapacityExceeded = -1;

// Decodes length bytes of text into out, which has room for capacity bytes, and answers the
// number of complete bytes written. The room after them may have been written over too. When
// they would not fit it answers kBase64CapacityExceeded; out then holds the first capacity bytes
// and the state is spent. Uses the fastest path the
// processor offers (base64_paths.h); all paths give the same bytes and the same state.
int64_t decodeBase64(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                     tBase64State& state) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
