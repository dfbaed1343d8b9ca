// The arguments of a recorded call, one class per form a capture writes (call_schema.h). Each is
// made from what the caller passed before the call goes to the real library, keeping what the
// call may change, hands the argument on unchanged (passed), and writes its value as it was
// passed and as it came back once the call has answered (write).
#pragma once

#include "json_text.h"
#include "qvkylcap/call_schema.h"
#include "qvkylcap/capture.h"
#include "status/status.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qvkylcap::recorder {

template <typename Number> void appendNumber(std::string& line, Number value)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, error == std::errc() ? end : digits);
}

// The bytes of a buffer up to its first NUL, and whether there was one.
struct tTerminated {
    std::string_view text;
    bool terminated;
};

inline tTerminated textIn(const char* buffer, uint64_t capacity)
{
    const std::size_t limit = static_cast<std::size_t>(capacity);
    const void* nul = std::memchr(buffer, '\0', limit);
    const std::size_t length =
        nul != nullptr ? std::size_t(static_cast<const char*>(nul) - buffer) : limit;
    return {std::string_view(buffer, length), nul != nullptr};
}

// "out":text, with "terminated":false when the buffer held no NUL.
inline void appendBufferText(std::string& line, const char* key, const tTerminated& text)
{
    line += ",\"";
    line += key;
    line += "\":";
    appendText(line, text.text);
    if (!text.terminated) line += ",\"terminated\":false";
}

// Writes null for a null buffer and answers false; otherwise opens its object with its size.
inline bool openBuffer(std::string& line, const void* buffer, uint64_t size)
{
    if (buffer == nullptr) {
        line += "null";
        return false;
    }
    line += "{\"size\":";
    appendNumber(line, size);
    return true;
}

template <typename Number> class Scalar {
public:
    static constexpr eParameter kKind = eParameter::Scalar;
    explicit Scalar(Number value) : m_value(value) {}
    Number passed() const { return m_value; }
    void write(std::string& line, bool) const { appendNumber(line, m_value); }

private:
    Number m_value;
};

template <typename Number> class Pointee {
public:
    static constexpr eParameter kKind = eParameter::Pointee;
    explicit Pointee(Number* pointer) : m_pointer(pointer)
    {
        if (pointer != nullptr) m_before = *pointer;
    }
    Number* passed() const { return m_pointer; }
    void write(std::string& line, bool) const
    {
        if (m_pointer == nullptr) {
            line += "null";
            return;
        }
        line += "{\"in\":";
        appendNumber(line, m_before);
        line += ",\"out\":";
        appendNumber(line, *m_pointer);
        line += '}';
    }

private:
    Number* m_pointer;
    Number m_before{};
};

// A buffer of entries whose capacity the count pointer gives on entry; the entries written are
// those the count gives on return, never more than the buffer holds.
template <typename Entry, typename Count> class OutArray {
public:
    static constexpr eParameter kKind = eParameter::OutArray;
    OutArray(Entry* buffer, const Count* count)
        : m_buffer(buffer), m_count(count), m_capacity(count != nullptr ? *count : 0)
    {
    }
    Entry* passed() const { return m_buffer; }
    void write(std::string& line, bool succeeded) const
    {
        if (!openBuffer(line, m_buffer, m_capacity)) return;
        line += ",\"out\":[";
        const uint64_t written =
            succeeded && m_count != nullptr ? std::min<uint64_t>(*m_count, m_capacity) : 0;
        for (uint64_t i = 0; i < written; ++i) {
            if (i > 0) line += ',';
            appendNumber(line, m_buffer[i]);
        }
        line += "]}";
    }

private:
    Entry* m_buffer;
    const Count* m_count;
    uint64_t m_capacity;
};

// The link manager's text buffer of 256 bytes.
class FixedText {
public:
    static constexpr eParameter kKind = eParameter::FixedText;
    static constexpr uint64_t kSize = 256;
    explicit FixedText(char* buffer) : m_buffer(buffer) {}
    char* passed() const { return m_buffer; }
    void write(std::string& line, bool succeeded) const
    {
        if (!openBuffer(line, m_buffer, kSize)) return;
        if (succeeded)
            appendBufferText(line, "out", textIn(m_buffer, kSize));
        else
            line += ",\"out\":null";
        line += '}';
    }

private:
    char* m_buffer;
};

template <typename Size> class SizedText {
public:
    static constexpr eParameter kKind = eParameter::SizedText;
    SizedText(char* buffer, const Size* size)
        : m_buffer(buffer), m_capacity(size != nullptr ? *size : 0)
    {
    }
    char* passed() const { return m_buffer; }
    void write(std::string& line, bool succeeded) const
    {
        if (!openBuffer(line, m_buffer, m_capacity)) return;
        if (succeeded)
            appendBufferText(line, "out", textIn(m_buffer, m_capacity));
        else
            line += ",\"out\":null";
        line += '}';
    }

private:
    char* m_buffer;
    uint64_t m_capacity;
};

class TextIn {
public:
    static constexpr eParameter kKind = eParameter::TextIn;
    explicit TextIn(const char* text) : m_text(text) {}
    const char* passed() const { return m_text; }
    void write(std::string& line, bool) const
    {
        if (m_text == nullptr)
            line += "null";
        else
            appendText(line, m_text);
    }

private:
    const char* m_text;
};

class BoundedText {
public:
    static constexpr eParameter kKind = eParameter::BoundedText;
    BoundedText(const char* text, uint64_t byteCount) : m_text(text), m_byteCount(byteCount) {}
    const char* passed() const { return m_text; }
    void write(std::string& line, bool) const
    {
        if (!openBuffer(line, m_text, m_byteCount)) return;
        appendBufferText(line, "in", textIn(m_text, m_byteCount));
        line += '}';
    }

private:
    const char* m_text;
    uint64_t m_byteCount;
};

class BytesIn {
public:
    static constexpr eParameter kKind = eParameter::BytesIn;
    BytesIn(const uint8_t* bytes, uint64_t byteCount) : m_bytes(bytes), m_byteCount(byteCount) {}
    const uint8_t* passed() const { return m_bytes; }
    void write(std::string& line, bool) const
    {
        if (!openBuffer(line, m_bytes, m_byteCount)) return;
        line += ",\"hex\":\"";
        appendHexDigits(line, m_bytes, static_cast<std::size_t>(m_byteCount));
        line += "\"}";
    }

private:
    const uint8_t* m_bytes;
    uint64_t m_byteCount;
};

// The chassis query library's status record, as the caller passed it and as the library left
// it; the text is copied before the call only while calls are recorded.
class StatusRecord {
public:
    static constexpr eParameter kKind = eParameter::Status;
    explicit StatusRecord(qverr::Status* status) : m_status(status)
    {
        if (status == nullptr) return;
        m_codeBefore = status->code;
        if (qvkylcap_isRecording() == 0 || status->text == nullptr) return;
        try {
            m_textBefore = std::string(textOf(*status));
        } catch (...) {
            // Written as no text; the call goes on as ever.
        }
    }
    qverr::Status* passed() const { return m_status; }
    void write(std::string& line, bool) const
    {
        if (m_status == nullptr) {
            line += "null";
            return;
        }
        line += "{\"in\":";
        writeRecord(line, m_codeBefore, m_textBefore);
        line += ",\"out\":";
        const std::optional<std::string_view> after =
            m_status->text != nullptr ? std::optional(textOf(*m_status)) : std::nullopt;
        writeRecord(line, m_status->code, after);
        line += '}';
    }
    // A chassis query call failed when it left an error in the record.
    bool failedAfter() const { return m_status != nullptr && m_status->code < 0; }

private:
    static std::string_view textOf(const qverr::Status& status)
    {
        return textIn(status.text, status.capacity).text;
    }
    template <typename Text>
    static void writeRecord(std::string& line, int32_t code, const std::optional<Text>& text)
    {
        line += "{\"code\":";
        appendNumber(line, code);
        line += ",\"text\":";
        if (text)
            appendText(line, *text);
        else
            line += "null";
        line += '}';
    }

    qverr::Status* m_status;
    int32_t m_codeBefore = 0;
    std::optional<std::string> m_textBefore;
};

class Unread {
public:
    static constexpr eParameter kKind = eParameter::Unread;
    explicit Unread(void* pointer) : m_pointer(pointer) {}
    void* passed() const { return m_pointer; }
    void write(std::string& line, bool) const
    {
        line += m_pointer == nullptr ? "null" : "\"not null\"";
    }

private:
    void* m_pointer;
};

// Whether an argument tells that the call failed (only a status record does).
template <typename Argument> bool failedBy(const Argument& argument)
{
    if constexpr (std::is_same_v<Argument, StatusRecord>)
        return argument.failedAfter();
    else
        return false;
}

} // namespace qvkylcap::recorder
