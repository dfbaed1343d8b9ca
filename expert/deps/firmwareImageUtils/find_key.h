// Finding a key of the package: the first occurrence of its bytes at or after a start whose end
// lies strictly before the end of the data, so that at least one byte follows the key.
#pragma once

#include "forward_search.h"

#include "status/plat_status.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

// The offset of the key, or size when there is none (kImageErrMalformed) or data or key is null
// (qvplaterr_invalidParameter). Does nothing and answers size when status holds an error.
uint32_t findKey(const uint8_t* data, uint32_t size, uint32_t start, const char* key,
                 tPlatStatus& status) noexcept;

// findKey for one key over one package, for a walk whose starts never decrease: the answers are
// findKey's, and no part of the package is searched twice.
class cKeySearch {
public:
    // The key's bytes must outlive the search.
    cKeySearch(const uint8_t* data, uint32_t size, const char* key) noexcept;

    uint32_t find(uint32_t start, tPlatStatus& status) noexcept;

private:
    const uint8_t* m_data;
    uint32_t m_size;
    const char* m_key;
    cForwardSearch m_search;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
