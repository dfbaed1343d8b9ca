// Absolute time counted from 1904-01-01 00:00:00 UTC, and its conversion to and from local
// calendar time.
#pragma once

#include <cstdint>
#include <ctime>

namespace qv::dsc {

// 16 bytes, the layout of the host's UTC timestamps. The all-zero value means no time.
struct AbsTime {
    uint64_t fraction; // of a second, in units of 2^-64 s
    int64_t seconds;   // whole seconds since 1904-01-01 00:00:00 UTC

    friend bool operator==(const AbsTime&, const AbsTime&) = default;
};

static_assert(sizeof(AbsTime) == 16, "AbsTime is the 16-byte timestamp layout");

// Seconds from other epochs to the 1904 epoch of AbsTime.
inline constexpr int64_t kSecondsFrom1601To1904 = 9561628800;
inline constexpr int64_t kSecondsFrom0001To1904 = 60052752000;
inline constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

// The local calendar time of an absolute time. With nearest set the time is rounded to the
// nearest second, an exact half going to the even second; otherwise the fraction is dropped.
// Throws exception::OutOfRange for a time neither the C library nor the system calendar can show
// (the calendar stops at year 9999).
std::tm AbsTimeToLocalTime(const AbsTime& time, bool nearest);

// The absolute time of a local calendar time, whose daylight flag may be -1 for "let the system
// decide". Throws exception::OutOfRange for a time at or before 1970-01-01 00:00:00 UTC or one the
// C library cannot represent.
AbsTime LocalDateTimeToAbsTime(const std::tm& calendar);

} // namespace qv::dsc
