// What the bridge wrapper relies on in the bridge library's answers, and the codes of its own.
#pragma once

#include "qvdrivers/qvpcibrd.h"

#include <cstdint>

namespace nQvPciBrdWrapper_15_0 {

// The file the wrapper loads.
inline constexpr const char* kPciBrdLibraryName = "qvpcibrd.dll";

// A size query's answer: the count (or size) it wrote is what the fetch needs.
inline constexpr int32_t kPciBrdErrBufferTooSmall = qvpcibrd_api::kPciBrdErrBufferTooSmall;
// A lookup found nothing; not an error for the wrapper.
inline constexpr int32_t kPciBrdErrNotFound = qvpcibrd_api::kPciBrdErrNotFound;
// The entry point was never bound (the library or one of its functions is missing).
inline constexpr int32_t kPciBrdErrNotLoaded = -313008;

// Never a bridge: what a lookup that found nothing yields.
inline constexpr uint32_t kInvalidBridgeHandle = qvpcibrd_api::kInvalidBridgeHandle;
// The session value while none is open.
inline constexpr uint32_t kNoBridgeSession = 0xFFFFFFFF;

} // namespace nQvPciBrdWrapper_15_0
