#include "json_cursor.h"

#include "buffer_invariant.h"
#include "json_escape.h"
#include "json_syntax.h"

#include <charconv>
#include <cstring>

namespace qverr {

namespace {

// No member of this size could ever fit a status buffer.
constexpr std::size_t kLargestInsertion = 0x7FFFFFFD;

// Moves the tail of the text from the insertion place right by the member's size plus the comma
// the container needs, and answers where the member's bytes go; null when the free bytes before
// the end mark are too few (then nothing moves). At an opening character the member goes right
// after it, with the comma after the member unless the container was empty; elsewhere the member
// goes at the position with the comma before it, unless the position closes an empty container
// or is the end of the text.
char* makeRoom(char* position, std::size_t bytes) noexcept
{
    char* place = position;
    bool commaBefore = false;
    bool commaAfter = false;
    if (isJsonOpening(*position)) {
        place = position + 1;
        const char* next = place;
        while (isJsonBlank(*next))
            ++next;
        commaAfter = !isJsonClosing(*next);
    } else if (isJsonClosing(*position)) {
        // The container's own opening character precedes the position, so this stops in the text.
        const char* previous = position - 1;
        while (isJsonBlank(*previous))
            --previous;
        commaBefore = !isJsonOpening(*previous);
    } else {
        commaBefore = *position != '\0';
    }

    char* const terminator = place + std::strlen(place);
    std::size_t freeBytes = 0;
    const char* scan = terminator + 1;
    while (*scan == '\0') {
        ++freeBytes;
        ++scan;
    }
    const std::size_t room = bytes + ((commaBefore || commaAfter) ? 1 : 0);
    if (*scan != kBufferEndMark || freeBytes < room) return nullptr;

    std::memmove(place + room, place, static_cast<std::size_t>(terminator - place) + 1);
    if (commaBefore) {
        *place = ',';
        return place + 1;
    }
    if (commaAfter) place[bytes] = ',';
    return place;
}

} // namespace

JsonCursor::JsonCursor(char* position, GrowFunction grow, void* context) noexcept
    : m_position(position), m_grow(grow), m_context(context)
{
}

JsonCursor::JsonCursor(Status& status, uint32_t reserve) noexcept
    : JsonCursor(status.insertionPoint(reserve), &growStatus, &status)
{
}

char* JsonCursor::growStatus(void* context, char* position) noexcept
{
    auto& status = *static_cast<Status*>(context);
    if (status.text == nullptr || position < status.text ||
        position >= status.text + status.capacity)
        return nullptr;
    const std::size_t offset = static_cast<std::size_t>(position - status.text);
    const uint32_t oldCapacity = status.capacity;
    const uint64_t request = oldCapacity > 2 ? uint64_t(oldCapacity) * 2 - 4 : 0;
    if (request > UINT32_MAX - 2) return nullptr;
    if (status.insertionPoint(static_cast<uint32_t>(request)) == nullptr) return nullptr;
    // A reallocate that answers true without growing must not make the cursor retry forever.
    if (status.capacity <= oldCapacity) return nullptr;
    return status.text + offset;
}

char* JsonCursor::reserve(std::size_t bytes) noexcept
{
    if (bytes > kLargestInsertion) m_position = nullptr;
    while (m_position != nullptr) {
        if (char* place = makeRoom(m_position, bytes)) return place;
        m_position = m_grow != nullptr ? m_grow(m_context, m_position) : nullptr;
    }
    return nullptr;
}

char* JsonCursor::writeKey(char* out, const char* key) noexcept
{
    if (key == nullptr) return out;
    *out++ = '"';
    out = writeEscaped(out, key);
    *out++ = '"';
    *out++ = ':';
    return out;
}

void JsonCursor::addObject(const char* key) noexcept
{
    const std::size_t bytes = (key != nullptr ? escapedLength(key) + 3 : 0) + 2;
    char* const place = reserve(bytes);
    if (place == nullptr) return;
    char* out = writeKey(place, key);
    *out++ = '{';
    *out = '}';
    m_position = out;
    ++m_depth;
}

void JsonCursor::leave() noexcept
{
    if (m_position == nullptr || m_depth == 0 || !isJsonClosing(*m_position)) return;
    ++m_position;
    --m_depth;
}

void JsonCursor::addString(const char* key, const char* value) noexcept
{
    if (value != nullptr) addString(key, std::string_view(value));
}

void JsonCursor::addString(const char* key, std::string_view value) noexcept
{
    const std::size_t bytes =
        (key != nullptr ? escapedLength(key) + 3 : 0) + escapedLength(value) + 2;
    char* const place = reserve(bytes);
    if (place == nullptr) return;
    char* out = writeKey(place, key);
    *out++ = '"';
    out = writeEscaped(out, value);
    *out++ = '"';
    m_position = place + bytes;
}

void JsonCursor::addUnsigned(const char* key, uint64_t value) noexcept
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    addNumber(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonCursor::addSigned(const char* key, int64_t value) noexcept
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    addNumber(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonCursor::addNumber(const char* key, std::string_view digits) noexcept
{
    const std::size_t bytes = (key != nullptr ? escapedLength(key) + 3 : 0) + digits.size();
    char* const place = reserve(bytes);
    if (place == nullptr) return;
    std::memcpy(writeKey(place, key), digits.data(), digits.size());
    m_position = place + bytes;
}

} // namespace qverr
