// The two portable decoders: the state machine, and whole groups at once around it.
#include "base64_alphabet.h"
#include "base64_paths.h"

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

namespace {

// The state machine over an output of fixed room. Each character of the alphabet advances the
// group; the second, third and fourth complete one byte each.
class cGroupAssembler {
public:
    cGroupAssembler(uint8_t* out, std::size_t capacity, const tBase64State& state) noexcept
        : m_out(out), m_capacity(out != nullptr ? capacity : 0), m_position(state.position & 3),
          m_partial(state.partial)
    {
    }

    // False when a byte did not fit.
    bool step(uint8_t c) noexcept
    {
        const uint8_t value = kValues[c];
        if (value == kSkipped) return true;
        switch (m_position) {
        case 0:
            m_partial = uint8_t(value << 2);
            m_position = 1;
            return true;
        case 1:
            if (!put(uint8_t(m_partial | value >> 4))) return false;
            m_partial = uint8_t(value << 4);
            m_position = 2;
            return true;
        case 2:
            if (!put(uint8_t(m_partial | value >> 2))) return false;
            m_partial = uint8_t(value << 6);
            m_position = 3;
            return true;
        default:
            if (!put(uint8_t(m_partial | value))) return false;
            m_partial = 0;
            m_position = 0;
            return true;
        }
    }

    // A whole group of four characters at once, when the state stands at a group's start, all
    // four are in the alphabet and the three bytes fit; false leaves everything as it was.
    bool group(const uint8_t* c) noexcept
    {
        if (m_position != 0 || m_capacity - m_written < 3) return false;
        const uint32_t bits =
            kGroupBits[0][c[0]] | kGroupBits[1][c[1]] | kGroupBits[2][c[2]] | kGroupBits[3][c[3]];
        if (bits > 0xFFFFFF) return false;
        m_out[m_written] = uint8_t(bits >> 16);
        m_out[m_written + 1] = uint8_t(bits >> 8);
        m_out[m_written + 2] = uint8_t(bits);
        m_written += 3;
        m_partial = 0;
        return true;
    }

    int64_t finish(tBase64State& state) const noexcept
    {
        state.position = m_position;
        state.partial = m_partial;
        return int64_t(m_written);
    }

private:
    bool put(uint8_t byte) noexcept
    {
        if (m_written == m_capacity) return false;
        m_out[m_written++] = byte;
        return true;
    }

    uint8_t* m_out;
    std::size_t m_capacity;
    std::size_t m_written = 0;
    uint32_t m_position;
    uint8_t m_partial;
};

} // namespace

int64_t decodeByteAtATime(const uint8_t* text, std::size_t length, uint8_t* out,
                          std::size_t capacity, tBase64State& state) noexcept
{
    if (text == nullptr) length = 0;
    cGroupAssembler assembler(out, capacity, state);
    for (std::size_t i = 0; i < length; ++i)
        if (!assembler.step(text[i])) return kBase64CapacityExceeded;
    return assembler.finish(state);
}

int64_t decodeFourAtATime(const uint8_t* text, std::size_t length, uint8_t* out,
                          std::size_t capacity, tBase64State& state) noexcept
{
    if (text == nullptr) length = 0;
    cGroupAssembler assembler(out, capacity, state);
    std::size_t i = 0;
    while (i < length) {
        if (length - i >= 4 && assembler.group(text + i)) {
            i += 4;
            continue;
        }
        // A skipped byte nearby, a group already begun, or the end of the room: one character
        // through the state machine, then whole groups again as soon as they can be.
        if (!assembler.step(text[i])) return kBase64CapacityExceeded;
        ++i;
    }
    return assembler.finish(state);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64
