// CcxDynamicPropertyBag: the property bag the expert hands to hosts. Typed values under 32-bit
// tags in ascending tag order, the set of tags written since the marks were last cleared, and a
// recursive lock that every operation takes and that a client may hold across several calls
// (Lock, Unlock).
//
// Every operation answers a result code and lets no exception out; a failed operation leaves the
// bag as it was (CopyFrom keeps what it copied before it stopped). A bag is made through
// CcxDynamicPropertyBagObject::CreateInstance with no reference; its creator takes the first.
#pragma once

#include "confixcpp/com_object.h"
#include "confixcpp/com_object_root.h"
#include "confixcpp/com_thread_model.h"
#include "confixcpp/interface_map.h"
#include "confixcpp/propbag/cqv_cs.h"
#include "confixcpp/propbag/property_value.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxpropvalues.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class CcxDynamicPropertyBag : public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS>,
                              public IcxSysPropertyBag4 {
public:
    using InterfaceMap =
        CQVComInterfaceMap<CQVComInterface<IcxSysPropertyBag4>, CQVComInterface<IcxSysPropertyBag3>,
                           CQVComInterface<IcxSysPropertyBag2>, CQVComInterface<IcxSysPropertyBag>>;

    // IcxSysPropertyBag. The getters answer E_POINTER for a null out pointer.
    STDMETHODIMP EnumTags(IcxSysEnumPropertyTag** tags) noexcept override;
    STDMETHODIMP HasTag(uint32_t tag) noexcept override;
    STDMETHODIMP GetTagType(uint32_t tag, uint32_t* type) noexcept override;
    STDMETHODIMP RemoveTag(uint32_t tag) noexcept override;
    STDMETHODIMP Clear() noexcept override;
    STDMETHODIMP SetBool(uint32_t tag, BOOL value) noexcept override;
    STDMETHODIMP SetLong(uint32_t tag, int32_t value) noexcept override;
    STDMETHODIMP SetULong(uint32_t tag, uint32_t value) noexcept override;
    STDMETHODIMP SetDouble(uint32_t tag, double value) noexcept override;
    STDMETHODIMP SetGuid(uint32_t tag, REFGUID value) noexcept override;
    STDMETHODIMP SetString(uint32_t tag, const OLECHAR* value) noexcept override;
    STDMETHODIMP SetDateTime(uint32_t tag, const cxSysAttrDateTime* value) noexcept override;
    STDMETHODIMP GetBool(uint32_t tag, BOOL* value) noexcept override;
    STDMETHODIMP GetLong(uint32_t tag, int32_t* value) noexcept override;
    STDMETHODIMP GetULong(uint32_t tag, uint32_t* value) noexcept override;
    STDMETHODIMP GetDouble(uint32_t tag, double* value) noexcept override;
    STDMETHODIMP GetGuid(uint32_t tag, GUID* value) noexcept override;
    STDMETHODIMP GetString(uint32_t tag, BSTR* value) noexcept override;
    STDMETHODIMP GetDateTime(uint32_t tag, cxSysAttrDateTime* value) noexcept override;

    // IcxSysPropertyBag2.
    STDMETHODIMP Clone(IcxSysPropertyBag** copy) noexcept override;
    STDMETHODIMP ClearModified() noexcept override;

    // IcxSysPropertyBag3.
    STDMETHODIMP EnumModifiedTags(IcxSysEnumPropertyTag** tags) noexcept override;
    STDMETHODIMP GetTimestamp(uint32_t tag, cxSysAttrTimestampUTC* value) noexcept override;
    STDMETHODIMP SetTimestamp(uint32_t tag, const cxSysAttrTimestampUTC& value) noexcept override;

    // IcxSysPropertyBag4.
    STDMETHODIMP Lock() noexcept override;
    STDMETHODIMP Unlock() noexcept override;
    STDMETHODIMP ClearModifiedTag(uint32_t tag, BOOL* anyModified) noexcept override;
    STDMETHODIMP MarkModified(uint32_t tag) noexcept override;

    // Replaces this bag's values by those of source, read through its interface one call at a
    // time, and its modified marks by the source's (none when the source offers only the first
    // interface, whose timestamps then arrive through local calendar time, in whole seconds).
    // E_POINTER for a null source. A failing call stops the copy with its result and keeps the
    // values copied so far. Copying a bag into itself changes nothing.
    HRESULT CopyFrom(IcxSysPropertyBag* source) noexcept;

protected:
    CcxDynamicPropertyBag() noexcept = default;
    ~CcxDynamicPropertyBag() = default;

private:
    using ValueMap = std::map<uint32_t, std::unique_ptr<CcxPropertyValue>>;
    using TagSet = std::set<uint32_t>;

    template <typename T> HRESULT store(uint32_t tag, T&& value);
    template <typename T> HRESULT find(uint32_t tag, const T*& value) const noexcept;
    template <typename T> HRESULT fetch(uint32_t tag, T* out) noexcept;
    HRESULT enumerate(bool modifiedOnly, IcxSysEnumPropertyTag** tags) noexcept;
    void copyValuesOf(const CcxDynamicPropertyBag& source);
    HRESULT copyFrom(IcxSysPropertyBag& source);
    HRESULT copyValue(IcxSysPropertyBag& source, IcxSysPropertyBag3* newer, uint32_t tag);

    mutable Toolbin::CqvCS m_lock;
    ValueMap m_values;
    TagSet m_modified;    // every tag here has a value
    uint32_t m_holds = 0; // Lock calls not yet matched by Unlock
};

using CcxDynamicPropertyBagObject = CQVComObject<CcxDynamicPropertyBag>;
