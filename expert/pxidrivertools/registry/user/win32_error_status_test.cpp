#include "win32_error_status.h"

#include <gtest/gtest.h>

namespace {

using nQvPxiDriverTools_1_0::platStatusFromWin32Error;

// The registry reader records its failures by these codes; each row is one system error number
// the reader may meet.
TEST(Win32ErrorStatus, MapsEachKnownErrorToItsPlatformCode)
{
    struct Case {
        uint32_t win32Error;
        int32_t status;
    };
    const Case kRows[] = {
        {997, 52011},  {8, -52000},    {1450, -52000}, {50, -52002},   {1, -52002},
        {31, -52003},  {1117, -52003}, {87, -52005},   {639, -52021},  {0xE0000204, -52006},
        {170, -52031}, {2, -52006},    {121, -52007},  {1359, -52008}, {5, -52009},
        {21, -52010},  {1617, -52020}, {38, -52012},   {122, -52019},  {183, -52013},
        {258, -52007},
    };
    for (const Case& row : kRows)
        EXPECT_EQ(platStatusFromWin32Error(row.win32Error), row.status) << row.win32Error;
}

TEST(Win32ErrorStatus, AnyOtherNumberIsAFailedSystemCall)
{
    for (const uint32_t unknown : {0u, 3u, 234u, 1113u, 0xE0000205u, 0xFFFFFFFFu})
        EXPECT_EQ(platStatusFromWin32Error(unknown), -52003) << unknown;
}

} // namespace
