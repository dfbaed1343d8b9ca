#include "text_encoding.h"

#include "pxidrivertools/containers/plat_block.h"
#include "qvplat/quarks/code_page.h"
#include "status/platform_codes.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

namespace nQvPxiDriverTools_1_0 {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// Each UTF-16 unit needs at most three UTF-8 bytes, so the buffer of two bytes per unit is
// doubled at most twice (four, then eight bytes per unit).
constexpr int kMaximumBufferDoublings = 2;

void setConversionFailure(tPlatStatus& status, uint32_t error) noexcept
{
    if (error == quarks::kWin32ErrorNoUnicodeTranslation) {
        QVPLAT_SET(status, qverr::kToolsErrInvalidData);
    } else {
        QVPLAT_SET(status, qverr::kToolsErrConversionFailed);
    }
}

// The conversion functions count in int; a larger buffer is offered as the largest int.
int capacityArgument(std::size_t units) noexcept
{
    return int(std::min<std::size_t>(units, INT_MAX));
}

// Stores the units a conversion wrote, without the NUL it converted last.
template <typename Text>
void storeResult(Text& out, const typename Text::value_type* buffer, int written, int capacity,
                 tPlatStatus& status) noexcept
{
    std::size_t units = std::size_t(std::clamp(written, 0, capacity));
    if (units > 0 && buffer[units - 1] == 0) --units;
    try {
        out.assign(buffer, units);
    } catch (const std::bad_alloc&) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
    }
}

} // namespace

void ansiToWide(const char* text, tWideString& out, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (text == nullptr) {
        out.clear();
        return;
    }
    // Every byte gives at most one UTF-16 unit.
    const std::size_t length = std::strlen(text);
    const std::size_t units = length + 1;
    tPlatBlock<tWideChar> buffer = allocateBlock<tWideChar>(units, status);
    if (buffer == nullptr) return;

    uint32_t error = 0;
    const int capacity = capacityArgument(units);
    const int written =
        quarks::multiByteToWide(quarks::kCodePageAnsi, quarks::kMultiByteFailOnInvalid, text, -1,
                                buffer.get(), capacity, error);
    if (written <= 0) {
        setConversionFailure(status, error);
        return;
    }
    storeResult(out, buffer.get(), written, capacity, status);
}

void wideToUtf8(const tWideChar* text, std::string& out, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (text == nullptr) {
        out.clear();
        return;
    }
    const std::size_t units = std::char_traits<tWideChar>::length(text) + 1;
    if (units > SIZE_MAX / 8) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
        return;
    }

    std::size_t bytes = 2 * units;
    for (int doublings = 0;; ++doublings, bytes *= 2) {
        tPlatBlock<char> buffer = allocateBlock<char>(bytes, status);
        if (buffer == nullptr) return;

        uint32_t error = 0;
        const int capacity = capacityArgument(bytes);
        const int written =
            quarks::wideToMultiByte(quarks::kCodePageUtf8, quarks::kWideCharFailOnInvalid, text, -1,
                                    buffer.get(), capacity, error);
        if (written > 0) {
            storeResult(out, buffer.get(), written, capacity, status);
            return;
        }
        if (error != quarks::kWin32ErrorInsufficientBuffer ||
            doublings == kMaximumBufferDoublings) {
            setConversionFailure(status, error);
            return;
        }
    }
}

} // namespace nQvPxiDriverTools_1_0
