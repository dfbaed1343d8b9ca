// Which status code wins when two meet: the first error, and a warning only over success.
#pragma once

#include <cstdint>

namespace qverr {

// Whether a record holding `held` takes `offered`: a record at 0 takes any non-zero code, one
// holding a warning takes only an error, one holding an error keeps it; 0 is never taken.
constexpr bool takesCode(int32_t held, int32_t offered) noexcept
{
    if (offered == 0) return false;
    if (held == 0) return true;
    return held > 0 && offered < 0;
}

} // namespace qverr
