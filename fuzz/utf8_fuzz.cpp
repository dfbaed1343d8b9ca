// Arbitrary bytes through the UTF-8 decoder, and arbitrary UTF-16 units through the encoder:
// the decoder accepts exactly the sequences of the Basic Multilingual Plane in their shortest
// form (surrogates included), and whatever one conversion accepts, the opposite one must give
// back unchanged.
#include "qv/dsc/exception.h"
#include "qv/dsc/utf8_conversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using qv::dsc::tWideChar;
using qv::dsc::tWideString;

bool isContinuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// One, two or three bytes per unit, no overlong form, nothing of four bytes or more.
bool isStrictBmpUtf8(const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        const uint8_t lead = data[i];
        std::size_t length = 1;
        if (lead >= 0x80) {
            if (lead < 0xC2 || lead >= 0xF0) return false;
            length = lead < 0xE0 ? 2 : 3;
            if (size - i < length) return false;
            for (std::size_t k = 1; k < length; ++k)
                if (!isContinuation(data[i + k])) return false;
            if (lead == 0xE0 && data[i + 1] < 0xA0) return false;
        }
        i += length;
    }
    return true;
}

void checkBytes(const uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const bool valid = isStrictBmpUtf8(data, size);
    tWideString wide;
    try {
        qv::dsc::Utf8ToWide(bytes, size, wide);
    } catch (const qv::dsc::exception::InvalidSequence&) {
        if (valid) std::abort();
        return;
    }
    if (!valid) std::abort();
    std::string back;
    qv::dsc::WideToUtf8(wide.data(), wide.size(), back);
    if (back.size() != size || std::memcmp(back.data(), bytes, size) != 0) std::abort();
}

void checkUnits(const uint8_t* data, std::size_t size)
{
    tWideString units(size / sizeof(tWideChar), 0);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(tWideChar));
    std::string narrow;
    qv::dsc::WideToUtf8(units.data(), units.size(), narrow);
    tWideString back;
    qv::dsc::Utf8ToWide(narrow.data(), narrow.size(), back);
    if (back != units) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    checkBytes(data, size);
    checkUnits(data, size);
    return 0;
}
