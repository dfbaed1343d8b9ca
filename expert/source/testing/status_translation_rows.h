// The result a host operation answers for a status code of the driver layer that reaches it as a
// qverr::Exception while an expert exists: the driver table first, then the platform table, and
// E_FAIL for every code neither lists. Written out here as tests expect it, apart from the code
// that translates.
#pragma once

#include <cstdint>

namespace experttest {

struct StatusTranslationRow {
    int32_t statusCode;
    uint32_t result;
};

inline constexpr StatusTranslationRow kDriverTranslations[] = {
    {-388841, 0x80004005}, {-388840, 0x80004005}, {-388839, 0x80040383}, {-388838, 0x8007000E},
    {-388837, 0x80004005}, {-388836, 0x80040387}, {-388835, 0x80004005}, {-388834, 0x80004005},
    {-388833, 0x8007000E}, {-388832, 0x80004005}, {-388831, 0x80070057}, {-388830, 0x80070057},
    {-388806, 0x8007000E}, {-388805, 0x80004001}, {-388804, 0x80004001}, {-388803, 0x80004005},
    {-388802, 0x80070057}, {-388801, 0x80004005},
};

inline constexpr StatusTranslationRow kPlatformTranslations[] = {
    {-52000, 0x8007000E}, {-52002, 0x80004001}, {-52006, 0x80040375}, {-52009, 0x80040383},
    {-52010, 0x80040383}, {-52020, 0x80040383}, {-52027, 0x80040382}, {0, 0x00000000},
};

inline constexpr uint32_t translatedResultOf(int32_t statusCode) noexcept
{
    for (const StatusTranslationRow& row : kDriverTranslations)
        if (row.statusCode == statusCode) return row.result;
    for (const StatusTranslationRow& row : kPlatformTranslations)
        if (row.statusCode == statusCode) return row.result;
    return 0x80004005;
}

} // namespace experttest
