// An owning interface pointer: holds one reference and drops it when it goes.
#pragma once

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxidentifiers.h>

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename Interface> class CQVComPtr {
public:
    CQVComPtr() noexcept = default;
    CQVComPtr(std::nullptr_t) noexcept {}

    // Shares the object: takes a reference of its own.
    explicit CQVComPtr(Interface* object) noexcept : m_object(object)
    {
        if (m_object != nullptr) m_object->AddRef();
    }

    // Takes over a reference the caller holds (an object just made, an out parameter).
    static CQVComPtr Adopt(Interface* object) noexcept
    {
        CQVComPtr owner;
        owner.m_object = object;
        return owner;
    }

    CQVComPtr(const CQVComPtr& other) noexcept : CQVComPtr(other.m_object) {}
    CQVComPtr(CQVComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    template <typename Other>
    requires std::is_convertible_v<Other*, Interface*> CQVComPtr(const CQVComPtr<Other>& other)
    noexcept : CQVComPtr(other.Get()) {}

    template <typename Other>
    requires std::is_convertible_v<Other*, Interface*> CQVComPtr(CQVComPtr<Other>&& other)
    noexcept : m_object(other.Detach()) {}

    CQVComPtr& operator=(CQVComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    ~CQVComPtr() { Reset(); }

    // Drops the reference held, if any.
    void Reset() noexcept
    {
        if (Interface* object = std::exchange(m_object, nullptr)) object->Release();
    }

    // Drops the reference held and takes over the caller's reference on object.
    void Attach(Interface* object) noexcept
    {
        Reset();
        m_object = object;
    }

    // Gives the reference to the caller, who must release it.
    [[nodiscard]] Interface* Detach() noexcept { return std::exchange(m_object, nullptr); }

    // For an out parameter that hands over a reference: drops the reference held first.
    [[nodiscard]] Interface** Put() noexcept
    {
        Reset();
        return &m_object;
    }

    Interface* Get() const noexcept { return m_object; }
    Interface* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Hands the caller a reference of its own (null when this holds none); E_POINTER for a null
    // out.
    HRESULT CopyTo(Interface** out) const noexcept
    {
        if (out == nullptr) return E_POINTER;
        *out = m_object;
        if (m_object != nullptr) m_object->AddRef();
        return S_OK;
    }

    // QueryInterface for Other into out (which is null unless the object answers); E_POINTER when
    // this holds nothing.
    template <typename Other> HRESULT As(CQVComPtr<Other>& out) const noexcept
    {
        out.Reset();
        if (m_object == nullptr) return E_POINTER;
        void* face = nullptr;
        const HRESULT result = m_object->QueryInterface(cxIidOf<Other>, &face);
        if (SUCCEEDED(result)) out.Attach(static_cast<Other*>(face));
        return result;
    }

private:
    Interface* m_object = nullptr;
};
