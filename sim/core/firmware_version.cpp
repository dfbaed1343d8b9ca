/*
 * Splits the packed word by shifts and masks: 0xC0EE in the low half gives phase index 3 and build
 * 238.
 */
#include "firmware_version.h"

#include <cstdio>

namespace qvsim {

std::string firmwareVersionText(uint32_t packed)
{
    static constexpr char kPhases[] = {'d', 'a', 'b', 'f'};
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u%c%u", packed >> 24, (packed >> 20) & 0xFu,
                  (packed >> 16) & 0xFu, kPhases[(packed >> 14) & 0x3u], packed & 0x3FFFu);
    return text;
}

} // namespace qvsim
