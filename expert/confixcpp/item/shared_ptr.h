// SharedPtr<T>: one counted reference on a SharedPtrHelper<T>, taken when it is made or copied
// and dropped when it goes, so that a handle is never leaked on any path.
#pragma once

#include "confixcpp/item/shared_ptr_helper.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace confixcpp {

template <typename T> class SharedPtr {
public:
    SharedPtr() noexcept = default;
    SharedPtr(std::nullptr_t) noexcept {}

    // Shares the handle: takes a reference of its own.
    explicit SharedPtr(SharedPtrHelper<T>* helper) noexcept : m_helper(helper)
    {
        if (m_helper != nullptr) m_helper->AddRef();
    }

    // A new handle over object, held by the answer's first reference. Throws std::bad_alloc
    // (after destroying object) when the handle cannot be allocated.
    static SharedPtr Make(std::unique_ptr<T> object)
    {
        return SharedPtr(SharedPtrHelper<T>::Create(std::move(object)));
    }

    SharedPtr(const SharedPtr& other) noexcept : SharedPtr(other.m_helper) {}
    SharedPtr(SharedPtr&& other) noexcept : m_helper(std::exchange(other.m_helper, nullptr)) {}

    SharedPtr& operator=(SharedPtr other) noexcept
    {
        std::swap(m_helper, other.m_helper);
        return *this;
    }

    ~SharedPtr() { reset(); }

    // Drops the reference held, if any.
    void reset() noexcept
    {
        if (SharedPtrHelper<T>* helper = std::exchange(m_helper, nullptr)) helper->Release();
    }

    T* get() const noexcept { return m_helper != nullptr ? m_helper->get() : nullptr; }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return m_helper != nullptr; }

    SharedPtrHelper<T>* helper() const noexcept { return m_helper; }

private:
    SharedPtrHelper<T>* m_helper = nullptr;
};

} // namespace confixcpp
