// The result codes of the host contract beyond the standard ones (S_OK, S_FALSE, E_NOTIMPL,
// E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY, E_INVALIDARG ... from cxbase.h).
//
// All of them are interface-facility codes; the failures have the severity bit set, the one
// success code has not, so SUCCEEDED and FAILED classify them as usual.
#ifndef QVKYLCFE_CXRESULT_H
#define QVKYLCFE_CXRESULT_H

#include "cxbase.h"

// Property bags: the tag holds a value of another type than the one asked for or given.
inline constexpr HRESULT CX_E_TYPE_MISMATCH = static_cast<HRESULT>(0x80040370u);
// Property bags and attribute queries: the tag (or every requested tag) is absent.
inline constexpr HRESULT CX_E_NOT_FOUND = static_cast<HRESULT>(0x80040371u);
// The expert holds no item of the given name.
inline constexpr HRESULT CX_E_ITEM_NOT_EXIST = static_cast<HRESULT>(0x80040375u);
// The item cannot run the diagnostic asked for with a nonzero flag.
inline constexpr HRESULT CX_E_DIAG_UNSUPPORTED = static_cast<HRESULT>(0x80040376u);
// The requested attributes are being fetched in the background; a kItemChanged notice follows.
inline constexpr HRESULT CX_E_REFRESH_PENDING = static_cast<HRESULT>(0x80040377u);
// The calling process may not update firmware (it is not elevated).
inline constexpr HRESULT CX_E_URI_UNAUTHORIZED = static_cast<HRESULT>(0x8004037Du);
// A platform resource the operation needs is not available.
inline constexpr HRESULT CX_E_RESOURCE_UNAVAILABLE = static_cast<HRESULT>(0x80040382u);
// The device the operation addresses is not present.
inline constexpr HRESULT CX_E_DEVICE_NOT_PRESENT = static_cast<HRESULT>(0x80040383u);
// The item's firmware update state forbids the request.
inline constexpr HRESULT CX_E_FIRMWARE_WRONG_STATE = static_cast<HRESULT>(0x80040385u);
// The firmware image is unusable (bad header, checksum, format or model list).
inline constexpr HRESULT CX_E_FIRMWARE_BAD_IMAGE = static_cast<HRESULT>(0x80040387u);
// The firmware image is older than the device's firmware and the update was not forced.
inline constexpr HRESULT CX_E_FIRMWARE_OLDER_VERSION = static_cast<HRESULT>(0x80040389u);

// Success: a diagnostic asked for with a nonzero flag ran as the plain diagnostic (flag 0).
inline constexpr HRESULT CX_S_DIAG_FLAG_IGNORED = static_cast<HRESULT>(0x00040370u);

#endif
