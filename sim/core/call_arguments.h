// What a driver call is recognised by: its integer arguments in the order the function declares
// them (the session included; pointers and a chassis query function's status record left out) and
// its first text argument. Aimed injections and holds match on them, and the record of recent
// calls keeps them.
#pragma once

#include "qvkylsim/control.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace qvsim {

struct CallArguments {
    uint32_t count = 0;
    std::array<uint64_t, QVKYLSIM_MAX_ARGUMENTS> values{};
    // The first text argument, NUL-terminated and cut to fit; empty when there is none.
    std::array<char, QVKYLSIM_RECORDED_TEXT> text{};

    // Adds the call's text argument, read up to its NUL but never past limit bytes (a text that
    // the caller bounds by a byte count); a null text stays empty.
    CallArguments& withText(const char* given,
                            uint64_t limit = std::numeric_limits<uint64_t>::max()) noexcept
    {
        std::size_t length = 0;
        if (given != nullptr)
            while (length < limit && length + 1 < text.size() && given[length] != '\0') {
                text[length] = given[length];
                ++length;
            }
        text[length] = '\0';
        return *this;
    }
};

// The arguments of a call, each widened to 64 bits without changing its value.
template <typename... Values> CallArguments callArguments(Values... values) noexcept
{
    static_assert(sizeof...(Values) <= QVKYLSIM_MAX_ARGUMENTS);
    static_assert((std::is_unsigned_v<Values> && ...), "driver arguments are unsigned");
    CallArguments arguments;
    ((arguments.values[arguments.count++] = static_cast<uint64_t>(values)), ...);
    return arguments;
}

// Whether every argument the match names (bit i of its mask) has the value it asks for.
inline bool matches(const QvKylSimArgumentMatch& match, const CallArguments& arguments) noexcept
{
    for (uint32_t i = 0; i < QVKYLSIM_MAX_ARGUMENTS; ++i) {
        if ((match.mask & (1u << i)) == 0) continue;
        if (i >= arguments.count || arguments.values[i] != match.value[i]) return false;
    }
    return true;
}

// Whether two matches pick the same calls: the same mask and the same values where it looks.
inline bool sameMatch(const QvKylSimArgumentMatch& a, const QvKylSimArgumentMatch& b) noexcept
{
    if (a.mask != b.mask) return false;
    for (uint32_t i = 0; i < QVKYLSIM_MAX_ARGUMENTS; ++i)
        if ((a.mask & (1u << i)) != 0 && a.value[i] != b.value[i]) return false;
    return true;
}

} // namespace qvsim
