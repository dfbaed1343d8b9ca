// The reference counting and QueryInterface of kylcfg's own objects that the expert calls (the
// notification sink, the bag receiver, the firmware image). Made with makeHostObject, which hands
// out the first reference; the last Release destroys the object.
#pragma once

#include "com_ref.h"

#include <atomic>
#include <new>
#include <utility>

namespace kylcfg {

template <typename Interface> class tHostObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == cxIidOf<Interface>) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }

    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) delete this; // the count is the object's owner
        return left;
    }

protected:
    tHostObject() = default;
    virtual ~tHostObject() = default;

private:
    std::atomic<ULONG> m_references{1};
};

// A new host object with the one reference its maker holds.
template <typename Object, typename... Arguments>
tComRef<Object> makeHostObject(Arguments&&... arguments)
{
    return tComRef<Object>(new Object(std::forward<Arguments>(arguments)...));
}

} // namespace kylcfg
