#include "json_scanner.h"

#include "json_syntax.h"

namespace qverr {

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) noexcept
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A cursor over text[0, length) whose every read is checked against the end.
class Reader {
public:
    Reader(const char* text, std::size_t length) noexcept : m_text(text), m_length(length) {}

    std::size_t offset() const noexcept { return m_offset; }
    bool atEnd() const noexcept { return m_offset >= m_length; }
    // The current character, or NUL at the end (a NUL inside the text is never valid either).
    char peek() const noexcept { return atEnd() ? '\0' : m_text[m_offset]; }
    void advance() noexcept { ++m_offset; }

    void skipBlanks() noexcept
    {
        while (!atEnd() && isJsonBlank(m_text[m_offset]))
            ++m_offset;
    }

    bool take(char expected) noexcept
    {
        if (peek() != expected || atEnd()) return false;
        ++m_offset;
        return true;
    }

    std::size_t takeDigits() noexcept
    {
        const std::size_t start = m_offset;
        while (!atEnd() && isDigit(m_text[m_offset]))
            ++m_offset;
        return m_offset - start;
    }

    bool takeWord(const char* word) noexcept
    {
        for (; *word != '\0'; ++word)
            if (!take(*word)) return false;
        return true;
    }

    // A string in double quotes with the escapes \" \/ \\ \b \f \n \r \t and \u plus four hex
    // digits; a raw byte below 0x20 (the end of the text included) makes it malformed.
    bool takeString() noexcept
    {
        if (!take('"')) return false;
        for (;;) {
            if (atEnd()) return false;
            const auto byte = static_cast<unsigned char>(m_text[m_offset]);
            if (byte < 0x20) return false;
            ++m_offset;
            if (byte == '"') return true;
            if (byte != '\\') continue;
            if (atEnd()) return false;
            const char escape = m_text[m_offset++];
            switch (escape) {
            case '"':
            case '/':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                for (int digit = 0; digit < 4; ++digit) {
                    if (atEnd() || !isHexDigit(m_text[m_offset])) return false;
                    ++m_offset;
                }
                break;
            default:
                return false;
            }
        }
    }

    // An optional minus, digits, an optional fraction and an optional exponent with a sign.
    bool takeNumber() noexcept
    {
        take('-');
        if (takeDigits() == 0) return false;
        if (take('.') && takeDigits() == 0) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (takeDigits() == 0) return false;
        }
        return true;
    }

    // A string, number, true, false or null.
    bool takeScalar() noexcept
    {
        switch (peek()) {
        case '"':
            return takeString();
        case 't':
            return takeWord("true");
        case 'f':
            return takeWord("false");
        case 'n':
            return takeWord("null");
        default:
            return takeNumber();
        }
    }

private:
    const char* m_text;
    std::size_t m_length;
    std::size_t m_offset = 0;
};

// What may come next inside the innermost open container.
enum class Expect {
    kEntryOrClose, // right after the opening character
    kEntry,        // after a comma: a closing character here is malformed
    kCommaOrClose, // after a complete entry
};

} // namespace

std::size_t findTopLevelClose(const char* text, std::size_t length) noexcept
{
    Reader reader(text, length);
    bool isArray[kMaxJsonDepth]; // one flag per open container, innermost last
    std::size_t depth = 0;

    reader.skipBlanks();
    if (!isJsonOpening(reader.peek())) return kNotFound;
    isArray[depth++] = reader.peek() == '[';
    reader.advance();

    Expect expect = Expect::kEntryOrClose;
    for (;;) {
        reader.skipBlanks();
        if (reader.atEnd()) return kNotFound;
        const char closing = isArray[depth - 1] ? ']' : '}';
        const char c = reader.peek();

        if (expect != Expect::kEntry && c == closing) {
            if (depth == 1) return reader.offset();
            --depth;
            reader.advance();
            expect = Expect::kCommaOrClose;
            continue;
        }
        if (expect == Expect::kCommaOrClose) {
            if (!reader.take(',')) return kNotFound;
            expect = Expect::kEntry;
            continue;
        }

        // An entry: in an object a key and a colon first, then the value.
        if (!isArray[depth - 1]) {
            if (!reader.takeString()) return kNotFound;
            reader.skipBlanks();
            if (!reader.take(':')) return kNotFound;
            reader.skipBlanks();
        }
        const char first = reader.peek();
        if (isJsonOpening(first)) {
            if (depth == kMaxJsonDepth) return kNotFound;
            isArray[depth++] = first == '[';
            reader.advance();
            expect = Expect::kEntryOrClose;
            continue;
        }
        if (!reader.takeScalar()) return kNotFound;
        expect = Expect::kCommaOrClose;
    }
}

} // namespace qverr
