// A container of items that the chassis query library made: the snapshot a listing walks
// through. Owns its handle and destroys the container when it goes.
#pragma once

#include "qpxi_library.h"

#include <cstdint>

namespace qvqpxi {

class ItemContainer {
public:
    // Takes over handle (0 for none).
    ItemContainer(QPXILibrary& library, uintptr_t handle) noexcept;
    ItemContainer(ItemContainer&& other) noexcept;
    ItemContainer(const ItemContainer&) = delete;
    ItemContainer& operator=(const ItemContainer&) = delete;
    ItemContainer& operator=(ItemContainer&&) = delete;
    ~ItemContainer();

    uintptr_t handle() const noexcept { return m_handle; }

    // The iterator positions of the first item and past the last; throw the library's failure.
    uint64_t begin() const;
    uint64_t end() const;

private:
    QPXILibrary* m_library;
    uintptr_t m_handle;
};

} // namespace qvqpxi
