// The framework's exception family: one class per result code the expert raises itself. Each adds
// nothing to confixcpp::HResultException but its fixed code, kResultCode. Raise them with
// CONFIXCPP_THROW(confixcpp::NotImplException) and the like.
#pragma once

#include "hresult_exception.h"

#include <qvkylcfe/cxresult.h>

#include <cstdint>

namespace confixcpp {

// An operation the expert or the item does not support.
class NotImplException : public HResultException {
public:
    static constexpr int32_t kResultCode = E_NOTIMPL;
    explicit NotImplException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// A device operation that failed.
class FailException : public HResultException {
public:
    static constexpr int32_t kResultCode = E_FAIL;
    explicit FailException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// A request the code was not written for: an unknown notice kind, a bag that cannot be handed out.
class UnexpectedException : public HResultException {
public:
    static constexpr int32_t kResultCode = E_UNEXPECTED;
    explicit UnexpectedException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// An argument the operation cannot accept.
class InvalidArgException : public HResultException {
public:
    static constexpr int32_t kResultCode = E_INVALIDARG;
    explicit InvalidArgException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// The calling process may not update firmware.
class UriUnauthorizedException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_URI_UNAUTHORIZED;
    explicit UriUnauthorizedException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// The device's firmware update state forbids the request.
class FirmwareWrongStateException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_FIRMWARE_WRONG_STATE;
    explicit FirmwareWrongStateException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// The firmware image cannot be used.
class FirmwareBadImageException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_FIRMWARE_BAD_IMAGE;
    explicit FirmwareBadImageException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// The firmware image is older than the device's firmware.
class FirmwareOlderVersionException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_FIRMWARE_OLDER_VERSION;
    explicit FirmwareOlderVersionException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// The values asked for are being fetched in the background; a change notice follows.
class RefreshPendingException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_REFRESH_PENDING;
    explicit RefreshPendingException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

// No item of the given name.
class ItemNotExistException : public HResultException {
public:
    static constexpr int32_t kResultCode = CX_E_ITEM_NOT_EXIST;
    explicit ItemNotExistException(const qverr::SiteRecord& site) noexcept
        : HResultException(kResultCode, site)
    {
    }
};

} // namespace confixcpp
