// What the link-manager wrapper relies on in the link manager's answers, and the one code of its
// own.
#pragma once

#include "qvdrivers/qvkylmgr.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

// The file the wrapper loads.
inline constexpr const char* kKylManagerLibraryName = "qvkylmgr.dll";

// The link manager is present but cannot be used; the session it issues still has to be closed.
inline constexpr int32_t kKylManWarnUnavailable = qvkylmgr_api::kKylManWarnUnavailable;
// The device asked for does not exist (tolerated by getDeviceHandle).
inline constexpr int32_t kKylManErrInvalidParam = qvkylmgr_api::kKylManErrInvalidParam;
// The device lacks the attribute (tolerated by the attribute reads).
inline constexpr int32_t kKylManErrAttributeUnavailable =
    qvkylmgr_api::kKylManErrAttributeUnavailable;

// The wrapper was used wrongly: an operation without a session, a second session, or an entry
// point that could not be bound.
inline constexpr int32_t kKylManErrSoftwareFault = -388801;

// Never a device: what getDeviceHandle answers when the link manager finds nothing.
inline constexpr uint32_t kKylInvalidDeviceHandle = qvkylmgr_api::kKylInvalidDeviceHandle;

// The size of the buffer a text attribute is read into, its NUL included.
inline constexpr uint32_t kKylTextBufferSize = qvkylmgr_api::kKylTextBufferSize;

// What an unavailable attribute reads as.
inline constexpr int32_t kUnavailableNumber = -1;
inline constexpr const char* kUnavailableText = "_";

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0
