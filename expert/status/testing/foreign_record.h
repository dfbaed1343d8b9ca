// Status records as an outside library may hand them back, for the tests and the fuzzer.
#pragma once

#include "status/buffer_invariant.h"
#include "status/status.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qverr::testing {

// The buffer callback of an outside library: blocks of exactly the asked size from its own heap
// (malloc), under the same invariant. A different function from defaultReallocate, so merging
// between the two copies texts instead of taking buffers over.
inline bool foreignReallocate(Status* status, uint32_t newCapacity) noexcept
{
    if (newCapacity == 0) {
        std::free(status->text);
        status->text = nullptr;
        status->capacity = 0;
        return true;
    }
    if (newCapacity <= status->capacity) return true;
    if (newCapacity < 4 || newCapacity > 0x100000) return false;
    auto* buffer = static_cast<char*>(std::calloc(newCapacity, 1));
    if (buffer == nullptr) return false;
    std::size_t length = 2;
    if (status->text != nullptr && status->capacity != 0) {
        length =
            std::min<std::size_t>(boundedLength(status->text, status->capacity), newCapacity - 2);
        std::memcpy(buffer, status->text, length);
    } else {
        std::memcpy(buffer, "{}", length);
    }
    buffer[newCapacity - 1] = kBufferEndMark;
    std::free(status->text);
    status->text = buffer;
    status->capacity = newCapacity;
    return true;
}

// A record holding exactly the given bytes in a buffer of their size from the heap that its
// reallocate uses, whatever capacity it claims (clamped to the real size: a record claiming more
// than it has cannot be told apart from a valid one). Frees what it holds when destroyed.
class ForeignRecord {
public:
    ForeignRecord(std::string_view bytes, uint32_t claimedCapacity, bool foreignHeap = false,
                  int32_t code = 0, bool nullText = false) noexcept
    {
        status.code = code;
        status.reallocate = foreignHeap ? &foreignReallocate : &defaultReallocate;
        if (nullText) {
            status.capacity = claimedCapacity;
            return;
        }
        const std::size_t size = bytes.size() == 0 ? 1 : bytes.size();
        status.text = static_cast<char*>(foreignHeap ? std::malloc(size) : ::operator new(size));
        status.text[0] = '\0';
        std::memcpy(status.text, bytes.data(), bytes.size());
        status.capacity = std::min<uint32_t>(claimedCapacity, static_cast<uint32_t>(bytes.size()));
    }
    ForeignRecord(const ForeignRecord&) = delete;
    ForeignRecord& operator=(const ForeignRecord&) = delete;
    ~ForeignRecord() { status.release(); }

    Status status;
};

// Bytes of a buffer that keeps the invariant for text at the given capacity.
inline std::string validBuffer(std::string_view text, std::size_t capacity)
{
    std::string bytes(text);
    bytes.resize(capacity, '\0');
    bytes.back() = kBufferEndMark;
    return bytes;
}

} // namespace qverr::testing
