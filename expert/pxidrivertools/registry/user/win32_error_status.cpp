/*
 * Translates system error numbers into platform statuses by searching one constant table from the
 * front, with a fixed fallback for numbers it lacks. Nothing is stored between calls, so a result
 * depends on the argument alone.
 */
#include "win32_error_status.h"

#include "status/platform_codes.h"

#include <algorithm>
#include <iterator>

namespace nQvPxiDriverTools_1_0 {

namespace {

struct tWin32ErrorMapping {
    // Unsigned, because SetupAPI numbers such as 0xE0000204 do not fit a signed 32-bit integer.
    uint32_t win32Error;
    int32_t status;
};

// Several errors share a status (2 and 0xE0000204 both give -52006), so a status cannot be turned
// back into its error. Each number stands here once, which makes the row order irrelevant; of two
// rows with the same number only the first would be found.
constexpr tWin32ErrorMapping kWin32ErrorMappings[] = {
    {997, 52011},                            // ERROR_IO_PENDING: a warning
    {8, qverr::qvplaterr_memoryFull},        // ERROR_NOT_ENOUGH_MEMORY
    {1450, qverr::qvplaterr_memoryFull},     // ERROR_NO_SYSTEM_RESOURCES
    {50, -52002},                            // ERROR_NOT_SUPPORTED
    {1, -52002},                             // ERROR_INVALID_FUNCTION
    {31, kPlatErrSystemCallFailed},          // ERROR_GEN_FAILURE
    {1117, kPlatErrSystemCallFailed},        // ERROR_IO_DEVICE
    {87, qverr::qvplaterr_invalidParameter}, // ERROR_INVALID_PARAMETER
    {639, -52021},                           // ERROR_INSUFFICIENT_POWER
    {0xE0000204, -52006},                    // SetupAPI: ERROR_KEY_DOES_NOT_EXIST
    {170, -52031},                           // ERROR_BUSY
    {2, -52006},                             // ERROR_FILE_NOT_FOUND
    {121, -52007},                           // ERROR_SEM_TIMEOUT
    {1359, qverr::kPlatErrSystemCall},       // ERROR_INTERNAL_ERROR
    {5, -52009},                             // ERROR_ACCESS_DENIED
    {21, -52010},                            // ERROR_NOT_READY
    {1617, -52020},                          // ERROR_DEVICE_REMOVED
    {38, -52012},                            // ERROR_HANDLE_EOF
    {122, -52019},                           // ERROR_INSUFFICIENT_BUFFER
    {183, -52013},                           // ERROR_ALREADY_EXISTS
    {258, -52007},                           // WAIT_TIMEOUT
};

} // namespace

int32_t platStatusFromWin32Error(uint32_t win32Error) noexcept
{
    const auto found = std::find_if(
        std::begin(kWin32ErrorMappings), std::end(kWin32ErrorMappings),
        [win32Error](const tWin32ErrorMapping& row) { return row.win32Error == win32Error; });
    // Zero has no row either, so a success code passed in comes back as -52003; callers must test
    // for success first.
    return found != std::end(kWin32ErrorMappings) ? found->status : kPlatErrSystemCallFailed;
}

} // namespace nQvPxiDriverTools_1_0
