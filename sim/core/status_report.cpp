/*
 * Writes a failure into a status record as a code and a JSON text. reportStatus first asks
 * takesCode whether the new code may replace the held one, then sets it, and only then composes
 * the text and hands it to replaceText. Because of that order, a failure to get memory costs the
 * text but not the code.
 */
#include "status_report.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qvsim {
namespace {

void appendEscaped(std::string& out, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters below; the cast lets UTF-8 text through unchanged.
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

void appendMember(std::string& out, const char* key, const char* value)
{
    // Before the first member out holds only "{", so a longer string means that a comma is due.
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":\"";
    appendEscaped(out, value);
    out += '"';
}

// A code of 0 is never taken, so a success cannot clear what is held. A held 5 gives way to -3 but
// not to 7; a held -3 stays.
bool takesCode(int32_t held, int32_t code)
{
    if (code == 0) return false;
    if (held == 0) return true;
    return held > 0 && code < 0;
}

// Replaces the record's text, growing the buffer through the record's callback first.
void replaceText(qverr::Status& status, const std::string& text)
{
    // The text, its NUL and the closing 'J'.
    const std::size_t needed = text.size() + 2;
    // The capacity is a 32-bit number, and the cast in the callback's argument would cut a larger
    // size short.
    if (needed > UINT32_MAX) return;
    if (status.capacity < needed || status.text == nullptr) {
        if (status.reallocate == nullptr ||
            !status.reallocate(&status, static_cast<uint32_t>(needed)))
            return;
        // A callback that answers success without the room asked for gets no text.
        if (status.capacity < needed || status.text == nullptr) return;
    }
    std::memcpy(status.text, text.data(), text.size());
    // With 10 bytes of text and a capacity of 16, offsets 10 to 14 become zero and offset 15 takes
    // the 'J'. The capacity check above guarantees at least one zero to end the text.
    std::memset(status.text + text.size(), 0, status.capacity - text.size() - 1);
    status.text[status.capacity - 1] = 'J';
}

} // namespace

void reportStatus(qverr::Status* status, int32_t code, const ReportSite& site, const char* function,
                  const char* message) noexcept
{
    if (status == nullptr || !takesCode(status->code, code)) return;
    status->code = code;
    try {
        std::string text = "{";
        appendMember(text, "error_constant", site.errorConstant);
        appendMember(text, "file", site.file);
        text += ",\"line\":" + std::to_string(site.line);
        appendMember(text, "component", "qvqpxi");
        appendMember(text, "function", function);
        appendMember(text, "message", message);
        text += '}';
        replaceText(*status, text);
    } catch (...) {
        // Out of memory while composing: the code stands without a new text.
    }
}

} // namespace qvsim
