// The platform layer's fixed-size status record, and its conversion into a Status.
#pragma once

#include "exception.h"
#include "status.h"

#include <cstddef>
#include <cstdint>

namespace qverr {

struct tPlatStatus {
    static constexpr uint32_t kFullSize = 208;

    uint32_t structSize = kFullSize; // a smaller record carries only the code
    int32_t code = 0;
    char component[10] = {};
    char file[102] = {};
    uint32_t line = 0;
    uint64_t context[10] = {}; // a zero value ends the list

    bool isError() const noexcept { return code < 0; }

    // Takes code under the precedence rule; a full-size record also stores the component (9
    // characters at most), the file (100 at most; a longer one keeps its first and last 49
    // characters around "..") and the line, and empties the context list.
    bool set(int32_t newCode, const char* newComponent, const char* newFile,
             uint32_t newLine) noexcept;

    // The same from another record, context values included.
    bool merge(const tPlatStatus& source) noexcept;
};

static_assert(sizeof(tPlatStatus) == tPlatStatus::kFullSize);

// Takes a platform record's code into status and, when taken, makes the text describe it alone:
// "{}" plus, for a full-size record, "file" and "line" (when it names a file) and "component"
// (when it names one). False only when the text could not be grown.
bool takePlatStatus(const tPlatStatus& plat, Status& status) noexcept;

// When plat holds an error and no exception is in flight, throws it as a qverr::Exception whose
// status took it (takePlatStatus).
void throwIfError(const tPlatStatus& plat);

// Status-chained allocation: null without allocating when plat already holds an error; on
// failure sets qvplaterr_memoryFull with the allocator's site and answers null. Blocks are freed
// with deallocate.
void* allocate(std::size_t size, tPlatStatus& plat) noexcept;
constexpr std::size_t kListNodeSize = 24;
void* allocateListNode(tPlatStatus& plat) noexcept; // kListNodeSize bytes
void deallocate(void* block) noexcept;

} // namespace qverr

// Sets a platform record to a code with this place's component, file and line.
#define QVPLAT_SET(plat, codeExpression)                                                           \
    (plat).set((codeExpression), QVERR_COMPONENT, __FILE__, uint32_t(__LINE__))
