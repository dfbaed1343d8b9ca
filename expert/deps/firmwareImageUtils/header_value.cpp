/*
 * Copies the text between the first occurrence of a key and the end of its line into value; a
 * failure is reported through status and leaves value as it was.
 */
#include "header_value.h"

#include "forward_search.h"
#include "image_status_codes.h"

#include "status/platform_codes.h"

#include <cstring>
#include <new>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

void getHeaderValue(const uint8_t* data, uint32_t size, const char* key, std::string& value,
                    tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (data == nullptr || key == nullptr) {
        QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
        return;
    }
    const std::string_view keyText(key);
    // The whole size is searched, unlike in findKey, so a key that ends the data is found here and
    // turned down by the LF checks below.
    const uint32_t at = cForwardSearch(data, size, keyText).find(0);
    if (at == cForwardSearch::kNotFound) {
        QVPLAT_SET(status, kImageErrMalformed);
        return;
    }
    const void* lineFeed = std::memchr(data + at, '\n', size - at);
    if (lineFeed == nullptr) {
        QVPLAT_SET(status, kImageErrMalformed);
        return;
    }
    const uint32_t valueBegin = at + uint32_t(keyText.size());
    const uint32_t lineFeedAt = uint32_t(static_cast<const uint8_t*>(lineFeed) - data);
    // The value ends one byte before the LF; an LF right after the key (or inside it) would give
    // it a negative length.
    if (lineFeedAt <= valueBegin) {
        QVPLAT_SET(status, kImageErrMalformed);
        return;
    }
    try {
        // For KEY:abc, CR, LF with the key at 0, valueBegin is 4 and lineFeedAt is 8, so 8 - 1 - 4
        // = 3 bytes are copied; an LF at 5 would give an empty value.
        value.assign(reinterpret_cast<const char*>(data) + valueBegin, lineFeedAt - 1 - valueBegin);
    } catch (const std::bad_alloc&) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
    }
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
