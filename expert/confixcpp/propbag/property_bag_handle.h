// PropertyBagHandle: how the expert's own code fills and reads a property bag. It holds one
// reference to a bag and turns every failing result of the bag into an exception.
#pragma once

#include "confixcpp/com_ptr.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/hresult_exception.h"
#include "confixcpp/propbag/dynamic_property_bag.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxpropbag.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace confixcpp {

class PropertyBagHandle {
public:
    // A new empty bag. A failing creation throws its result through throwResult.
    PropertyBagHandle();

    // Each throws HResultException with the bag's result when it fails (CX_E_TYPE_MISMATCH for a
    // tag holding another type, E_OUTOFMEMORY).
    void SetBool(uint32_t tag, bool value);
    void SetLong(uint32_t tag, int32_t value);
    void SetULong(uint32_t tag, uint32_t value);
    void SetGuid(uint32_t tag, const GUID& value);
    // Stores UTF-8 text as a string; text the conversion refuses throws its qv::dsc exception.
    void SetString(uint32_t tag, std::string_view text);

    // A string value as UTF-8 text (empty for a null string); throws HResultException
    // (CX_E_NOT_FOUND, CX_E_TYPE_MISMATCH, E_OUTOFMEMORY).
    std::string GetString(uint32_t tag) const;

    // A copy of the bag with every value and no modified marks, as the given bag interface, for
    // handing to a host. A failing copy throws HResultException with its result; a copy that does
    // not answer the interface throws UnexpectedException.
    template <typename Interface> CQVComPtr<Interface> CopyAs() const;

    // The bag itself, for reading it through its interface; the handle keeps the reference.
    IcxSysPropertyBag4* Get() const noexcept { return m_bag.Get(); }

private:
    CQVComPtr<CcxDynamicPropertyBagObject> m_bag;
};

template <typename Interface> CQVComPtr<Interface> PropertyBagHandle::CopyAs() const
{
    CQVComPtr<IcxSysPropertyBag> copy;
    const HRESULT result = m_bag->Clone(copy.Put());
    if (FAILED(result)) CONFIXCPP_THROW_RESULT(result);
    CQVComPtr<Interface> face;
    if (FAILED(copy.As(face)) || !face) CONFIXCPP_THROW(UnexpectedException);
    return face;
}

} // namespace confixcpp
