// Status codes of the platform layer and the driver tools.
#pragma once

#include <cstdint>

namespace qverr {

constexpr int32_t qvplaterr_memoryFull = -52000;
constexpr int32_t qvplaterr_invalidParameter = -52005;
constexpr int32_t kPlatErrSystemCall = -52008;
constexpr int32_t kPlatErrThreadRunning = -52016;
constexpr int32_t kToolsErrInvalidData = -313325;
constexpr int32_t kToolsErrConversionFailed = -313328;

} // namespace qverr
