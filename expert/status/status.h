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

// The buffer callback of this library: frees at 0; keeps a buffer already large enough; refuses
// more than 0x7FFFFFFF; otherwise makes a buffer of 512 bytes, or the next power of two above
// that, holding the current text (or "{}" when there is none) under the invariant below.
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
    // (taken over when both use the same reallocate, copied otherwise), or "{}" when source has
    // none. Answers whether taken. Out of memory the code is still taken and the text is left as
    // "{}" (or none at all).
    bool merge(Status& source) noexcept;

    // Takes source's code whatever both hold, and its text as merge does: source's buffer
    // itself when both use the same reallocate (source is left without text), else a copy.
    void takeOver(Status& source) noexcept;

    // Takes code under the precedence rule; on taking, the text becomes a fresh object with the
    // site's members. Answers whether taken (the code is taken even when no text can be made).
    bool set(int32_t newCode, const SiteRecord& site) noexcept;

    // Replaces the text with the given one ("{}" when null or empty); answers the position of its
    // last character, or null when the buffer cannot be made large enough. newText must not
    // point into this record's own buffer.
    char* resetText(const char* newText = nullptr) noexcept;

    // Makes sure the buffer holds bytes plus 2 (creating "{}" when there is no text) and answers
    // the position of the closing brace of the top-level object (or bracket of an array); null
    // on allocation failure, when the text is malformed, or when the buffer breaks the invariant
    // (as an outside writer may leave it): such a text gets no new members.
    char* insertionPoint(uint32_t bytes) noexcept;

    // Frees the text through reallocate.
    void release() noexcept;

    // The text when it ends inside its buffer, else null: safe to read as a C string whatever an
    // outside writer left in the record.
    const char* terminatedText() const noexcept;
};

static_assert(sizeof(Status) == 24, "the record's layout is shared with an outside library");

} // namespace qverr
