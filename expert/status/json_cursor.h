// Writes members into a status text in place, growing the buffer when they do not fit.
#pragma once

#include "status.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qverr {

// A position in a status text (a closing brace, or an opening one) where members are written.
// Each write makes room for exactly the member's escaped size, with the comma the container
// needs; when the room is missing the cursor calls its grow callback and tries again. A grow that
// fails leaves the cursor inert: every later write does nothing. The text around the position
// must keep the buffer invariant of Status, which insertionPoint guarantees.
//
//     qverr::JsonCursor cursor(status);
//     cursor.addObject("qvdynlib_debug");
//     cursor.addString("debug", "failed to get symbol");
//     cursor.leave();
//
// A null key writes the value alone (for arrays).
class JsonCursor {
public:
    // Enlarges the buffer holding position and answers the same place in the new buffer, or null.
    using GrowFunction = char* (*)(void* context, char* position) noexcept;

    JsonCursor(char* position, GrowFunction grow, void* context) noexcept;

    // Opens at status.insertionPoint(reserve), growing through the status: inert when the status
    // text is malformed or no buffer can be made.
    explicit JsonCursor(Status& status, uint32_t reserve = 0) noexcept;

    // The grow callback of a status (context): asks insertionPoint for twice the capacity minus
    // 4 bytes, so the buffer doubles, and relocates position into the new buffer.
    static char* growStatus(void* context, char* position) noexcept;

    char* position() const noexcept { return m_position; }
    bool isInert() const noexcept { return m_position == nullptr; }

    // Writes key: {} and moves inside that object.
    void addObject(const char* key) noexcept;
    // Steps over the closing brace of the object last entered, back to its parent.
    void leave() noexcept;
    // Writes key: "value", escaped; a null value writes nothing.
    void addString(const char* key, const char* value) noexcept;
    void addString(const char* key, std::string_view value) noexcept;
    // Writes key: value in decimal.
    void addUnsigned(const char* key, uint64_t value) noexcept;
    void addSigned(const char* key, int64_t value) noexcept;

private:
    // Room for exactly bytes bytes at the position, or null once the cursor is inert.
    char* reserve(std::size_t bytes) noexcept;
    char* writeKey(char* out, const char* key) noexcept;
    void addNumber(const char* key, std::string_view digits) noexcept;

    char* m_position;
    GrowFunction m_grow;
    void* m_context;
    std::size_t m_depth = 0; // objects entered and not yet left
};

} // namespace qverr
