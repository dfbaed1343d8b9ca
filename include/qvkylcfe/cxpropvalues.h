// The values a property bag stores: the type codes GetTagType reports and the two time layouts.
#ifndef QVKYLCFE_CXPROPVALUES_H
#define QVKYLCFE_CXPROPVALUES_H

#include "cxbase.h"

#include <cstdint>

// Type codes of stored values; a bag stores no other code.
inline constexpr uint32_t kTagTypeBool = 1;      // BOOL in the interface, one byte 0 or 1 inside
inline constexpr uint32_t kTagTypeLong = 2;      // signed 32-bit integer
inline constexpr uint32_t kTagTypeULong = 3;     // unsigned 32-bit integer
inline constexpr uint32_t kTagTypeDouble = 4;    // IEEE 754 double
inline constexpr uint32_t kTagTypeGuid = 5;      // GUID
inline constexpr uint32_t kTagTypeString = 6;    // BSTR, which may be null
inline constexpr uint32_t kTagTypeTimestamp = 7; // cxSysAttrTimestampUTC

// A point in time, UTC: seconds since 1904-01-01 00:00:00 UTC and a fraction of a second in units
// of 2^-64 s. All zero means no time.
struct cxSysAttrTimestampUTC {
    uint64_t fraction;
    int64_t seconds;
};
static_assert(sizeof(cxSysAttrTimestampUTC) == 16, "a timestamp is 16 bytes");

// A local calendar time. All six fields at -1 mean no time.
struct cxSysAttrDateTime {
    int32_t year;   // full year, such as 2024
    int32_t month;  // 1 to 12
    int32_t day;    // day of the month, from 1
    int32_t hour;   // 0 to 23
    int32_t minute; // 0 to 59
    int32_t second; // 0 to 59
};
static_assert(sizeof(cxSysAttrDateTime) == 24, "a calendar time is six 32-bit fields");

#endif
