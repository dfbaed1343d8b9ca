// Arbitrary bytes through the UTF-8 decoder, and arbitrary UTF-16 units through the encoder:
// whatever one conversion accepts, the opposite one must give back unchanged.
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

void checkBytes(const uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    tWideString wide;
    try {
        qv::dsc::Utf8ToWide(bytes, size, wide);
    } catch (const qv::dsc::exception::InvalidSequence&) {
        return;
    }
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
