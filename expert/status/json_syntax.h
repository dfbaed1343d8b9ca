// The characters of JSON syntax that both the writer and the scanner of status texts look at.
#pragma once

namespace qverr {

// Space, tab, line feed and carriage return: what may surround every token.
constexpr bool isJsonBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters that open and close an object or an array.
constexpr bool isJsonOpening(char c) noexcept
{
    return c == '{' || c == '[';
}

constexpr bool isJsonClosing(char c) noexcept
{
    return c == '}' || c == ']';
}

} // namespace qverr
