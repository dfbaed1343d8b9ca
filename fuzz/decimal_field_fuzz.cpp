// The version text the install check scans comes from the registry. The decimal field scanner
// must read nothing past the text's NUL and agree with the C library's scanf on every text: the
// first byte chooses the field's width (1 to 9, so that no number overflows), the rest is the text.
#include "pxidrivertools/slotpath/scan_fields.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned width = 1 + data[0] % 9;
    // A buffer of exactly the text and its NUL, so that reading past the NUL is caught.
    std::vector<char> text(size, '\0');
    if (size > 1) std::memcpy(text.data(), data + 1, size - 1);

    const char* position = text.data();
    uint32_t value = 0;
    const bool converted = nQvPxiDriverTools_1_0::scanDecimalField(position, width, value);
    if (position < text.data() || position > text.data() + std::strlen(text.data())) std::abort();

    const std::string format = "%" + std::to_string(width) + "u%n";
    unsigned expected = 0;
    int consumed = 0;
    const bool scanned = std::sscanf(text.data(), format.c_str(), &expected, &consumed) == 1;
    if (scanned != converted) std::abort();
    if (!converted) {
        if (position != text.data()) std::abort();
        return 0;
    }
    if (value != expected || position - text.data() != consumed) std::abort();
    return 0;
}
