// The kinds of link device the expert publishes, as the link manager's kKylAttrKind reports them.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

inline constexpr int32_t kKylKindSystemController = 1;
inline constexpr int32_t kKylKindHostCardA = 10;
inline constexpr int32_t kKylKindHostCardB = 11;
inline constexpr int32_t kKylKindSwitchbox = 12;

// Whether a device of this kind is published; every other value (-1 for a kind the link manager
// does not report among them) is not.
constexpr bool isPublishedKind(int32_t kind) noexcept
{
    return kind == kKylKindSystemController || kind == kKylKindHostCardA ||
           kind == kKylKindHostCardB || kind == kKylKindSwitchbox;
}

constexpr bool isHostCardKind(int32_t kind) noexcept
{
    return kind == kKylKindHostCardA || kind == kKylKindHostCardB;
}

} // namespace nQvKylConfixExpert_15_0
