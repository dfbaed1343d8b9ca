#include "status.h"

#include "buffer_invariant.h"
#include "code_precedence.h"
#include "json_cursor.h"
#include "json_scanner.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qverr {

namespace {

constexpr uint32_t kMinimumBuffer = 512;
constexpr uint32_t kLargestCapacity = 0x7FFFFFFF;
constexpr char kEmptyObject[] = "{}";

uint32_t bufferSizeFor(uint32_t capacity) noexcept
{
    uint32_t size = kMinimumBuffer;
    while (size < capacity)
        size *= 2;
    return size;
}

// Copies length bytes of source as the whole text, growing the buffer when needed. A buffer that
// is already large enough is rewritten whole, which also repairs one an outside writer broke.
char* replaceText(Status& status, const char* source, std::size_t length) noexcept
{
    if (length == 0) {
        source = kEmptyObject;
        length = sizeof kEmptyObject - 1;
    }
    if (status.reallocate == nullptr || length > kLargestCapacity - 2) return nullptr;
    const auto needed = static_cast<uint32_t>(length + 2);
    if (status.text == nullptr || status.capacity < needed) {
        if (!status.reallocate(&status, needed)) return nullptr;
        if (status.text == nullptr || status.capacity < needed) return nullptr;
    }
    std::memcpy(status.text, source, length);
    std::memset(status.text + length, 0, status.capacity - 1 - length);
    status.text[status.capacity - 1] = kBufferEndMark;
    return status.text + length - 1;
}

} // namespace

bool defaultReallocate(Status* status, uint32_t newCapacity) noexcept
{
    if (newCapacity == 0) {
        ::operator delete(status->text);
        status->text = nullptr;
        status->capacity = 0;
        return true;
    }
    if (newCapacity <= status->capacity) return true;
    if (newCapacity > kLargestCapacity) return false;

    const uint32_t size = bufferSizeFor(newCapacity);
    auto* buffer = static_cast<char*>(::operator new(size, std::nothrow));
    if (buffer == nullptr) return false;

    // The old text is read only inside its buffer, even when an outside writer left it without
    // its terminator.
    const char* oldText = kEmptyObject;
    std::size_t oldLength = sizeof kEmptyObject - 1;
    if (status->text != nullptr && status->capacity != 0) {
        oldText = status->text;
        oldLength = std::min<std::size_t>(boundedLength(status->text, status->capacity), size - 2);
    }
    std::memcpy(buffer, oldText, oldLength);
    std::memset(buffer + oldLength, 0, size - 1 - oldLength);
    buffer[size - 1] = kBufferEndMark;

    ::operator delete(status->text);
    status->text = buffer;
    status->capacity = size;
    return true;
}

bool Status::merge(Status& source) noexcept
{
    if (!takesCode(code, source.code)) return false;
    takeOver(source);
    // A source without text still leaves an object describing the code: the empty one.
    if (text == nullptr) resetText();
    return true;
}

void Status::takeOver(Status& source) noexcept
{
    if (&source == this) return;
    code = source.code;
    if (reallocate != nullptr && reallocate == source.reallocate) {
        release();
        text = source.text;
        capacity = source.capacity;
        source.text = nullptr;
        source.capacity = 0;
        return;
    }
    // Different owners of the buffers: copy, reading the source only inside its buffer.
    resetText();
    if (source.text != nullptr && source.capacity != 0)
        replaceText(*this, source.text, boundedLength(source.text, source.capacity));
}

bool Status::set(int32_t newCode, const SiteRecord& site) noexcept
{
    if (!takesCode(code, newCode)) return false;
    code = newCode;
    if (resetText() == nullptr) return true;

    JsonCursor cursor(*this);
    if (site.errorConstant != nullptr) cursor.addString("error_constant", site.errorConstant);
    cursor.addString("file", site.file);
    cursor.addSigned("line", site.line);
    cursor.addString("component", site.component);
    return true;
}

char* Status::resetText(const char* newText) noexcept
{
    if (newText == nullptr) newText = kEmptyObject;
    return replaceText(*this, newText, std::strlen(newText));
}

char* Status::insertionPoint(uint32_t bytes) noexcept
{
    if (reallocate == nullptr) return nullptr;
    if (text != nullptr && !checkedTextLength(*this)) return nullptr;

    const uint64_t needed = uint64_t(bytes) + 2;
    if (needed > UINT32_MAX) return nullptr;
    if (text == nullptr || capacity < needed) {
        if (!reallocate(this, static_cast<uint32_t>(needed))) return nullptr;
        if (capacity < needed) return nullptr;
    }

    // Checked again: the buffer may come from an outside library's reallocate.
    const std::optional<std::size_t> length = checkedTextLength(*this);
    if (!length) return nullptr;
    const std::size_t close = findTopLevelClose(text, *length);
    if (close == kNotFound) return nullptr;
    return text + close;
}

void Status::release() noexcept
{
    if (text != nullptr && reallocate != nullptr) reallocate(this, 0);
}

const char* Status::terminatedText() const noexcept
{
    if (text == nullptr || capacity == 0) return nullptr;
    return std::memchr(text, '\0', capacity) != nullptr ? text : nullptr;
}

} // namespace qverr
