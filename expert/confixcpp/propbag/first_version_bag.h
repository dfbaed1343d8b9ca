// A host's bag of the first interface version only, for the bag tests and the bag fuzzer: it
// answers IcxSysPropertyBag and nothing newer, and passes every call to a bag of ours, so that a
// copy from it takes the road of a host's old bag (timestamps through local calendar time, no
// modified marks).
#pragma once

#include "confixcpp/com_object.h"
#include "confixcpp/com_object_root.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/com_thread_model.h"
#include "confixcpp/interface_map.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxpropvalues.h>

#include <cstdint>

namespace propbagtest {

// oddTag, when set, reports a type code no bag stores.
class FirstVersionBag : public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS>,
                        public IcxSysPropertyBag {
public:
    using InterfaceMap = CQVComInterfaceMap<CQVComInterface<IcxSysPropertyBag>>;

    FirstVersionBag(IcxSysPropertyBag* inner, uint32_t oddTag = 0)
        : m_inner(inner), m_oddTag(oddTag)
    {
    }

    // A new one over inner with one reference; null when it cannot be made.
    static CQVComPtr<IcxSysPropertyBag> Create(IcxSysPropertyBag* inner, uint32_t oddTag = 0)
    {
        CQVComPtr<CQVComObject<FirstVersionBag>> made;
        if (FAILED(CQVComObject<FirstVersionBag>::CreateInstance(made, inner, oddTag))) return {};
        return made;
    }

    STDMETHODIMP EnumTags(IcxSysEnumPropertyTag** tags) override { return m_inner->EnumTags(tags); }
    STDMETHODIMP HasTag(uint32_t tag) override { return m_inner->HasTag(tag); }
    STDMETHODIMP GetTagType(uint32_t tag, uint32_t* type) override
    {
        if (m_oddTag != 0 && tag == m_oddTag) {
            *type = 9;
            return S_OK;
        }
        return m_inner->GetTagType(tag, type);
    }
    STDMETHODIMP RemoveTag(uint32_t tag) override { return m_inner->RemoveTag(tag); }
    STDMETHODIMP Clear() override { return m_inner->Clear(); }
    STDMETHODIMP SetBool(uint32_t tag, BOOL value) override { return m_inner->SetBool(tag, value); }
    STDMETHODIMP SetLong(uint32_t tag, int32_t value) override
    {
        return m_inner->SetLong(tag, value);
    }
    STDMETHODIMP SetULong(uint32_t tag, uint32_t value) override
    {
        return m_inner->SetULong(tag, value);
    }
    STDMETHODIMP SetDouble(uint32_t tag, double value) override
    {
        return m_inner->SetDouble(tag, value);
    }
    STDMETHODIMP SetGuid(uint32_t tag, REFGUID value) override
    {
        return m_inner->SetGuid(tag, value);
    }
    STDMETHODIMP SetString(uint32_t tag, const OLECHAR* value) override
    {
        return m_inner->SetString(tag, value);
    }
    STDMETHODIMP SetDateTime(uint32_t tag, const cxSysAttrDateTime* value) override
    {
        return m_inner->SetDateTime(tag, value);
    }
    STDMETHODIMP GetBool(uint32_t tag, BOOL* value) override
    {
        return m_inner->GetBool(tag, value);
    }
    STDMETHODIMP GetLong(uint32_t tag, int32_t* value) override
    {
        return m_inner->GetLong(tag, value);
    }
    STDMETHODIMP GetULong(uint32_t tag, uint32_t* value) override
    {
        return m_inner->GetULong(tag, value);
    }
    STDMETHODIMP GetDouble(uint32_t tag, double* value) override
    {
        return m_inner->GetDouble(tag, value);
    }
    STDMETHODIMP GetGuid(uint32_t tag, GUID* value) override
    {
        return m_inner->GetGuid(tag, value);
    }
    STDMETHODIMP GetString(uint32_t tag, BSTR* value) override
    {
        return m_inner->GetString(tag, value);
    }
    STDMETHODIMP GetDateTime(uint32_t tag, cxSysAttrDateTime* value) override
    {
        return m_inner->GetDateTime(tag, value);
    }

private:
    CQVComPtr<IcxSysPropertyBag> m_inner;
    uint32_t m_oddTag;
};

} // namespace propbagtest
