// A growable sequence in one buffer from the COM task allocator, with 32-bit sizes: the snapshot
// collections the enumerators walk (a Vector of StringBase for item names).
#pragma once

#include "qv/dsc/exception.h"

#include <qvkylcfe/cxbase.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace qv::dsc {

// Reserving n elements makes room for exactly n; appending to a full vector moves the elements
// into a buffer for twice the old capacity plus one. A buffer whose byte size does not fit in 32
// bits throws exception::OutOfRange; a refused allocation throws std::bad_alloc. Either way, and
// when copying an element throws, the vector is left as it was.
template <typename T> class Vector {
    static_assert(std::is_nothrow_move_constructible_v<T>, "elements move without throwing");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the task allocator aligns this far");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Vector() noexcept = default;

    Vector(const Vector& other)
    {
        Buffer fresh(other.size());
        for (const T& element : other)
            fresh.add(element);
        adopt(fresh);
    }

    Vector(Vector&& other) noexcept
        : m_begin(std::exchange(other.m_begin, nullptr)),
          m_end(std::exchange(other.m_end, nullptr)),
          m_capacityEnd(std::exchange(other.m_capacityEnd, nullptr))
    {
    }

    ~Vector() { release(); }

    Vector& operator=(const Vector& other)
    {
        if (&other != this) Vector(other).swap(*this);
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept
    {
        Vector(std::move(other)).swap(*this);
        return *this;
    }

    void reserve(std::size_t count)
    {
        if (count <= capacity()) return;
        Buffer fresh(count);
        fresh.takeAll(*this);
        adopt(fresh);
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (m_end != m_capacityEnd) {
            ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
            return *m_end++;
        }
        // The new element is made before the old ones move, so that it may be a copy of one of
        // them and so that a throwing copy leaves this vector untouched.
        Buffer fresh(2 * std::size_t(capacity()) + 1);
        fresh.placeAt(size(), std::forward<Args>(args)...);
        fresh.takeAll(*this);
        fresh.commitPlaced();
        adopt(fresh);
        return *(m_end - 1);
    }

    void clear() noexcept
    {
        std::destroy(m_begin, m_end);
        m_end = m_begin;
    }

    uint32_t size() const noexcept { return static_cast<uint32_t>(m_end - m_begin); }
    uint32_t capacity() const noexcept { return static_cast<uint32_t>(m_capacityEnd - m_begin); }
    bool empty() const noexcept { return m_end == m_begin; }

    iterator begin() noexcept { return m_begin; }
    iterator end() noexcept { return m_end; }
    const_iterator begin() const noexcept { return m_begin; }
    const_iterator end() const noexcept { return m_end; }
    T& operator[](std::size_t index) noexcept { return m_begin[index]; }
    const T& operator[](std::size_t index) const noexcept { return m_begin[index]; }

    void swap(Vector& other) noexcept
    {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capacityEnd, other.m_capacityEnd);
    }

private:
    // A buffer being filled; what it holds is destroyed and returned unless a vector adopts it.
    class Buffer {
    public:
        explicit Buffer(std::size_t count)
        {
            if (count > UINT32_MAX / sizeof(T)) QV_DSC_THROW(OutOfRange);
            if (count == 0) return;
            m_begin = static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
            if (m_begin == nullptr) throw std::bad_alloc();
            m_end = m_begin;
            m_capacityEnd = m_begin + count;
        }
        ~Buffer()
        {
            if (m_placed != nullptr) m_placed->~T();
            std::destroy(m_begin, m_end);
            CoTaskMemFree(m_begin);
        }
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        template <typename... Args> void add(Args&&... args)
        {
            ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
            ++m_end;
        }
        // Makes an element at index ahead of the ones before it, which takeAll then moves in.
        template <typename... Args> void placeAt(std::size_t index, Args&&... args)
        {
            m_placed = ::new (static_cast<void*>(m_begin + index)) T(std::forward<Args>(args)...);
        }
        void takeAll(Vector& from) noexcept
        {
            for (T& element : from)
                add(std::move(element));
        }
        void commitPlaced() noexcept
        {
            m_placed = nullptr;
            ++m_end;
        }

    private:
        friend class Vector;
        T* m_begin = nullptr;
        T* m_end = nullptr;
        T* m_capacityEnd = nullptr;
        T* m_placed = nullptr;
    };

    // Replaces this vector's buffer by fresh, whose elements it takes over.
    void adopt(Buffer& fresh) noexcept
    {
        release();
        m_begin = std::exchange(fresh.m_begin, nullptr);
        m_end = std::exchange(fresh.m_end, nullptr);
        m_capacityEnd = std::exchange(fresh.m_capacityEnd, nullptr);
    }

    void release() noexcept
    {
        std::destroy(m_begin, m_end);
        CoTaskMemFree(m_begin);
        m_begin = m_end = m_capacityEnd = nullptr;
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capacityEnd = nullptr;
};

} // namespace qv::dsc
