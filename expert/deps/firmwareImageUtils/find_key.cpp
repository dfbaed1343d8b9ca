#include "find_key.h"

#include "image_status_codes.h"

#include "status/platform_codes.h"

#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

// The key must end before the last byte: only the first size - 1 bytes can hold it.
uint32_t searchLimit(uint32_t size) noexcept
{
    return size > 0 ? size - 1 : 0;
}

std::string_view keyText(const char* key) noexcept
{
    return key != nullptr ? key : "";
}

// One place reports a key that is missing, for findKey and the walk's searches alike.
uint32_t keyResult(uint32_t found, uint32_t size, tPlatStatus& status) noexcept
{
    if (found != cForwardSearch::kNotFound) return found;
    QVPLAT_SET(status, kImageErrMalformed);
    return size;
}

bool nullArguments(const uint8_t* data, const char* key, tPlatStatus& status) noexcept
{
    if (data != nullptr && key != nullptr) return false;
    QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
    return true;
}

} // namespace

uint32_t findKey(const uint8_t* data, uint32_t size, uint32_t start, const char* key,
                 tPlatStatus& status) noexcept
{
    if (status.isError()) return size;
    if (nullArguments(data, key, status)) return size;
    cForwardSearch search(data, searchLimit(size), keyText(key));
    return keyResult(search.find(start), size, status);
}

cKeySearch::cKeySearch(const uint8_t* data, uint32_t size, const char* key) noexcept
    : m_data(data), m_size(size), m_key(key), m_search(data, searchLimit(size), keyText(key))
{
}

uint32_t cKeySearch::find(uint32_t start, tPlatStatus& status) noexcept
{
    if (status.isError()) return m_size;
    if (nullArguments(m_data, m_key, status)) return m_size;
    return keyResult(m_search.find(start), m_size, status);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
