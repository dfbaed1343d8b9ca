// The status record of the driver layer: a signed code and a growable JSON text saying where and
// why it was set. Its layout and its buffer callback are shared with an outside library, which
// receives a pointer to it, so neither may change.
#pragma once

#include "site_record.h"

#include <cstdint>

namespace qverr {

struct Status;

// Grows the text buffer to at least newCapacity bytes, or frees it when newCapacity is 0.
using ReallocateFunction = bool (*)(Status* status, uint32_t newCapacity);

bool defaultReallocate(Status* status, uint32_t newCapacity) noexcept;

// Buffer invariant: the text is NUL-terminated and every byte after the NUL is zero except the
// last byte of the buffer, which holds 'J'. The text is one JSON object (a foreign writer may
// leave an array) describing the current code.
struct Status {
    int32_t code = 0;
    uint32_t capacity = 0;
    ReallocateFunction reallocate = &defaultReallocate;
    char* text = nullptr;

    bool isError() const noexcept { return code < 0; }

    // Takes source's code under the precedence rule; on taking, the text becomes source's text
    // (taken over when both use the same reallocate, copied otherwise). Answers whether taken.
    bool merge(Status& source) noexcept;

    // Takes code under the precedence rule; on taking, the text becomes a fresh object with the
    // site's members. Answers whether taken (the code is taken even when no text can be made).
    bool set(int32_t newCode, const SiteRecord& site) noexcept;

    // Replaces the text with the given one ("{}" when null); answers the position of its last
    // character, or null when the buffer cannot be made large enough.
    char* resetText(const char* newText = nullptr) noexcept;

    // Makes room for bytes more bytes plus 2 and answers the position of the closing brace of the
    // top-level object (or bracket of an array); null on allocation failure or malformed text.
    char* insertionPoint(uint32_t bytes) noexcept;

    // Frees the text through reallocate.
    void release() noexcept;
};

static_assert(sizeof(Status) == 24, "the record's layout is shared with an outside library");

} // namespace qverr
