// CQVComReferenceList<Interface>: owns the references of interface pointers that a callee appends
// to a plain vector, each carrying one reference, and drops them all when it goes, also those
// appended before the callee failed.
#pragma once

#include <cstddef>
#include <vector>

template <typename Interface> class CQVComReferenceList {
public:
    CQVComReferenceList() noexcept = default;
    ~CQVComReferenceList()
    {
        for (Interface* object : m_objects) {
            if (object != nullptr) object->Release();
        }
    }
    CQVComReferenceList(const CQVComReferenceList&) = delete;
    CQVComReferenceList& operator=(const CQVComReferenceList&) = delete;

    // The vector for the callee to append to; every pointer it holds belongs to this list.
    std::vector<Interface*>& Receive() noexcept { return m_objects; }

    bool empty() const noexcept { return m_objects.empty(); }
    std::size_t size() const noexcept { return m_objects.size(); }
    auto begin() const noexcept { return m_objects.begin(); }
    auto end() const noexcept { return m_objects.end(); }

private:
    std::vector<Interface*> m_objects;
};
