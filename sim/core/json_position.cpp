/*
 * Finds values by scanning the raw text again, one path step at a time, without building a tree.
 * Each step starts on the first character of a container and ends on the first character of the
 * chosen child, with the skipping helpers passing over the siblings between. The resulting offset
 * can then be turned into a line and column. The scanners check bounds but not syntax, so they
 * rely on text that has already been parsed.
 */
#include "json_position.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qvsim {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

// From an opening quote to just past the closing one.
std::size_t skipString(std::string_view text, std::size_t pos)
{
    ++pos;
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    while (pos < text.size() && text[pos] != '"')
        pos += (text[pos] == '\\') ? 2 : 1;
    // The clamp matters when the closing quote is missing or a final backslash has moved pos past
    // the end.
    return std::min(pos + 1, text.size());
}

// From the first character of a value to just past it. Containers are skipped by counting
// their depth, so nesting costs no recursion.
std::size_t skipValue(std::string_view text, std::size_t pos)
{
    if (pos >= text.size()) return pos;
    if (text[pos] == '"') return skipString(text, pos);
    if (text[pos] == '{' || text[pos] == '[') {
        std::size_t depth = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            // Strings are passed over whole, because a bracket inside one, as in {"a": "}"}, must
            // not change the depth.
            if (c == '"') {
                pos = skipString(text, pos);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                --depth;
                if (depth == 0) return pos + 1;
            }
            ++pos;
        }
        return pos;
    }
    while (pos < text.size() && !isBlank(text[pos]) && text[pos] != ',' && text[pos] != '}' &&
           text[pos] != ']')
        ++pos;
    return pos;
}

// Past the value at pos, its blanks and a following comma with its blanks.
std::size_t nextElement(std::string_view text, std::size_t pos)
{
    pos = skipBlanks(text, skipValue(text, pos));
    if (pos < text.size() && text[pos] == ',') pos = skipBlanks(text, pos + 1);
    return pos;
}

bool keyEquals(std::string_view quotedKey, const std::string& key)
{
    try {
        const nlohmann::json decoded = nlohmann::json::parse(quotedKey);
        return decoded.is_string() && decoded.get_ref<const std::string&>() == key;
    } catch (...) {
        return false;
    }
}

std::size_t memberValue(std::string_view text, std::size_t object, const std::string& key)
{
    std::size_t found = std::string_view::npos;
    std::size_t pos = skipBlanks(text, object + 1);
    while (pos < text.size() && text[pos] == '"') {
        const std::size_t keyEnd = skipString(text, pos);
        const bool match = keyEquals(text.substr(pos, keyEnd - pos), key);
        pos = skipBlanks(text, keyEnd);
        if (pos >= text.size() || text[pos] != ':') break;
        pos = skipBlanks(text, pos + 1);
        // The scan goes on after a match so that a later duplicate overwrites it.
        if (match) found = pos;
        pos = nextElement(text, pos);
    }
    return found;
}

std::size_t elementValue(std::string_view text, std::size_t array, std::size_t index)
{
    std::size_t pos = skipBlanks(text, array + 1);
    for (std::size_t i = 0; pos < text.size() && text[pos] != ']'; ++i) {
        if (i == index) return pos;
        pos = nextElement(text, pos);
    }
    return std::string_view::npos;
}

} // namespace

std::size_t locateJsonValue(std::string_view text, const JsonPath& path)
{
    std::size_t pos = 0;
    // The parser skips a UTF-8 byte order mark, so the walk does too; offsets still count its
    // three bytes.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    pos = skipBlanks(text, pos);
    for (const JsonPathStep& step : path) {
        if (pos >= text.size()) return pos;
        std::size_t next = std::string_view::npos;
        if (!step.isIndex && text[pos] == '{') next = memberValue(text, pos, step.key);
        if (step.isIndex && text[pos] == '[') next = elementValue(text, pos, step.index);
        if (next == std::string_view::npos) return pos;
        pos = next;
    }
    return pos;
}

TextPosition positionOf(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    return {line, offset - lineStart + 1};
}

} // namespace qvsim
