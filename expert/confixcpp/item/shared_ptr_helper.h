// The counted handle that shares one object between threads: a reference count changed only
// atomically and the owned object, in one block from the COM task allocator. The last Release
// destroys the object through its virtual destructor and frees the block.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace confixcpp {

// The counting face of every handle, whatever it holds.
class SharedPtrHelperBase {
public:
    SharedPtrHelperBase(const SharedPtrHelperBase&) = delete;
    SharedPtrHelperBase& operator=(const SharedPtrHelperBase&) = delete;

    // Answers the new count.
    virtual uint32_t AddRef() noexcept = 0;
    // Answers the new count; the Release that reaches 0 destroys the handle and its object.
    virtual uint32_t Release() noexcept = 0;

protected:
    SharedPtrHelperBase() = default;
    ~SharedPtrHelperBase() = default; // only Release destroys
};

template <typename T> class SharedPtrHelper final : public SharedPtrHelperBase {
    static_assert(alignof(std::atomic<uint32_t>) <= alignof(std::max_align_t) &&
                      alignof(T*) <= alignof(std::max_align_t),
                  "the task allocator aligns this far");

public:
    // A new handle over object with count 0: its creator takes the first reference. A refused
    // allocation throws std::bad_alloc and destroys the object, so nothing is left behind.
    static SharedPtrHelper* Create(std::unique_ptr<T> object)
    {
        void* block = CoTaskMemAlloc(sizeof(SharedPtrHelper));
        if (block == nullptr) throw std::bad_alloc();
        return ::new (block) SharedPtrHelper(std::move(object));
    }

    uint32_t AddRef() noexcept override
    {
        return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    uint32_t Release() noexcept override
    {
        // Release order publishes this thread's use of the object to the thread that destroys
        // it; acquire order on that thread sees every other thread's use.
        const uint32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            this->~SharedPtrHelper();
            CoTaskMemFree(this);
        }
        return count;
    }

    T* get() const noexcept { return m_object.get(); }

private:
    explicit SharedPtrHelper(std::unique_ptr<T> object) noexcept : m_object(std::move(object)) {}
    ~SharedPtrHelper() = default;

    std::atomic<uint32_t> m_count{0};
    std::unique_ptr<T> m_object;
};

} // namespace confixcpp
