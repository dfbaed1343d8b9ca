// Slot-path texts come from the link manager and the bridge library. Any text must parse without
// reading past its NUL, and the text a path prints must parse back to a path printing the same.
#include "pxidrivertools/containers/plat_string.h"
#include "pxidrivertools/slotpath/slot_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using nQvPxiDriverTools_1_0::cSlotPath;
using nQvPxiDriverTools_1_0::tPlatString;
using qverr::tPlatStatus;

tPlatString print(const cSlotPath& path)
{
    tPlatString text;
    tPlatStatus status;
    path.toText(text, status);
    if (status.isError()) std::abort();
    return text;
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
    const tPlatString printed = print(path);

    cSlotPath again;
    tPlatStatus reparsing;
    again.fromText(printed.c_str(), reparsing);
    if (reparsing.isError()) std::abort();
    const tPlatString reprinted = print(again);
    if (std::strcmp(printed.c_str(), reprinted.c_str()) != 0) std::abort();
    return 0;
}
