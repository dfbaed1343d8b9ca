// CQVComObject<T>: the class that is instantiated for a COM-style object class T. It answers
// QueryInterface through T's interface map, counts references through T's object root and
// destroys itself when the last one is dropped. It also counts the objects of its class that
// exist, so that one can see an object handed to a host end with the host's last Release.
#pragma once

#include "com_object_root.h"
#include "com_ptr.h"
#include "interface_map.h"

#include <qvkylcfe/cxbase.h>

#include <atomic>
#include <new>
#include <utility>

template <typename T> class CQVComObject final : public T {
public:
    template <typename... Args>
    explicit CQVComObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
        s_live.fetch_add(1, std::memory_order_relaxed);
    }

    // The three operations of IUnknown, shared by every face of T.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override
    {
        return T::InterfaceMap::QueryInterface(static_cast<T&>(*this), iid, out);
    }

    STDMETHODIMP_(ULONG) AddRef() noexcept override { return this->InternalAddRef(); }

    STDMETHODIMP_(ULONG) Release() noexcept override
    {
        const ULONG count = this->InternalRelease();
        if (count == 0) {
            this->InternalHoldForDestruction();
            if (!this->DestroyElsewhere(&CQVComObject::Destroy, this)) Destroy(this);
        }
        return count;
    }

    // Makes a new object with no reference (its creator takes the first): E_POINTER for a null
    // out; otherwise out is set to null first, then E_OUTOFMEMORY when memory runs out (also
    // inside T's constructor), E_FAIL when T's constructor fails in another way, S_OK.
    template <typename... Args>
    static HRESULT CreateInstance(CQVComObject** out, Args&&... args) noexcept
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        try {
            *out = new (std::nothrow) CQVComObject(std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }

    // The same, with the first reference taken by out.
    template <typename... Args>
    static HRESULT CreateInstance(CQVComPtr<CQVComObject>& out, Args&&... args) noexcept
    {
        CQVComObject* object = nullptr;
        const HRESULT result = CreateInstance(&object, std::forward<Args>(args)...);
        out = CQVComPtr<CQVComObject>(object);
        return result;
    }

    // How many objects of this class exist: made and not yet destroyed.
    static long LiveCount() noexcept { return s_live.load(std::memory_order_relaxed); }

private:
    ~CQVComObject() { s_live.fetch_sub(1, std::memory_order_relaxed); } // only Release destroys

    // The tear-down of an object whose last reference is gone.
    static void Destroy(void* object) noexcept
    {
        auto* self = static_cast<CQVComObject*>(object);
        self->FinalRelease();
        delete self;
    }

    inline static std::atomic<long> s_live{0};
};
