// Slot-path texts come from the link manager and the bridge library. Any text must parse without
// reading past its NUL, to the root, hops and status that the C library's own scanf gives for
// the text form's three scan formats, and the text a path prints must parse back to a path
// printing the same.
#include "pxidrivertools/containers/plat_string.h"
#include "pxidrivertools/slotpath/slot_path.h"
#include "status/platform_codes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using nQvPxiDriverTools_1_0::cSlotPath;
using nQvPxiDriverTools_1_0::tPlatString;
using qverr::tPlatStatus;

void check(bool condition)
{
    if (!condition) std::abort();
}

tPlatString print(const cSlotPath& path)
{
    tPlatString text;
    tPlatStatus status;
    path.toText(text, status);
    check(!status.isError());
    return text;
}

struct ScannedPath {
    uint8_t root = 0;
    std::vector<uint8_t> hops;
    bool invalidHop = false;
};

// The text form read with sscanf and the formats "MR%02X:", "%hhu%c" and "%02X", step by step as
// the form is defined: the reference that the path's own field scanners must agree with.
ScannedPath scanWithTheCLibrary(const char* text)
{
    ScannedPath path;
    const char* position = text;
    unsigned root = 0;
    unsigned char decimalRoot = 0;
    char separator = '\0';
    if (std::sscanf(text, "MR%02X:", &root) == 1) {
        path.root = static_cast<uint8_t>(root);
        // The hops start at the sixth character, or at the end of a shorter text.
        position = text + std::min<std::size_t>(std::strlen(text), 5);
    } else if (std::sscanf(text, "%hhu%c", &decimalRoot, &separator) == 2 && separator == ':') {
        path.root = decimalRoot;
        position = std::strchr(text, ':') + 1;
    }
    while (*position != '\0') {
        unsigned hop = 0;
        if (std::sscanf(position, "%02X", &hop) != 1) {
            path.invalidHop = true;
            break;
        }
        path.hops.push_back(static_cast<uint8_t>(hop));
        if (position[1] == '\0' || position[2] != ',') break;
        position += 3;
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A buffer of exactly the text and its NUL, so that reading past the NUL is caught.
    std::vector<char> text(size + 1, '\0');
    if (size > 0) std::memcpy(text.data(), data, size);

    cSlotPath path;
    tPlatStatus parsing; // a malformed hop is an expected outcome
    path.fromText(text.data(), parsing);
    const ScannedPath expected = scanWithTheCLibrary(text.data());
    check(path.root() == expected.root);
    check(std::equal(path.begin(), path.end(), expected.hops.begin(), expected.hops.end()));
    check(parsing.code == (expected.invalidHop ? qverr::kToolsErrInvalidData : 0));

    const tPlatString printed = print(path);
    cSlotPath again;
    tPlatStatus reparsing;
    again.fromText(printed.c_str(), reparsing);
    check(!reparsing.isError());
    const tPlatString reprinted = print(again);
    check(std::strcmp(printed.c_str(), reprinted.c_str()) == 0);
    return 0;
}
