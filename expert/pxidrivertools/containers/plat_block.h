// An owned block from the status-chained allocator: freed when its owner goes, and made only
// when the status allows it, so that a failure is recorded instead of thrown.
#pragma once

#include "status/plat_status.h"
#include "status/platform_codes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace nQvPxiDriverTools_1_0 {

using qverr::tPlatStatus;

struct tPlatBlockDeleter {
    void operator()(void* block) const noexcept { qverr::deallocate(block); }
};

template <typename T> using tPlatBlock = std::unique_ptr<T[], tPlatBlockDeleter>;

// Room for count elements of a trivial type, or null with the status in error: the allocator
// records its own failure, a byte size that does not fit sets qvplaterr_memoryFull here.
template <typename T> tPlatBlock<T> allocateBlock(std::size_t count, tPlatStatus& status) noexcept
{
    static_assert(std::is_trivial_v<T>, "blocks hold plain values only");
    if (status.isError()) return nullptr;
    if (count > SIZE_MAX / sizeof(T)) {
        QVPLAT_SET(status, qverr::qvplaterr_memoryFull);
        return nullptr;
    }
    return tPlatBlock<T>(static_cast<T*>(qverr::allocate(count * sizeof(T), status)));
}

} // namespace nQvPxiDriverTools_1_0
