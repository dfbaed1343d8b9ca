/*
 * Holds a container handle from construction or move until the destructor gives it back to the
 * library, and reads the two positions that bound a walk over it. A moved-from container holds 0
 * and destroys nothing.
 */
#include "item_container.h"

#include "status/local_status.h"

#include <utility>

namespace qvqpxi {

ItemContainer::ItemContainer(QPXILibrary& library, uintptr_t handle) noexcept
    : m_library(&library), m_handle(handle)
{
}

ItemContainer::ItemContainer(ItemContainer&& other) noexcept
    : m_library(other.m_library), m_handle(std::exchange(other.m_handle, 0))
{
}

ItemContainer::~ItemContainer()
{
    if (m_handle != 0) m_library->destroyItemContainer(m_handle);
}

uint64_t ItemContainer::begin() const
{
    qverr::LocalStatus status;
    const uint64_t position = m_library->ItemIterator_begin(m_handle, status.pointer());
    status.throwIfError();
    return position;
}

// Item::listContained calls this before each step, so a failure here can also end a listing
// midway.
uint64_t ItemContainer::end() const
{
    qverr::LocalStatus status;
    const uint64_t position = m_library->ItemIterator_end(m_handle, status.pointer());
    status.throwIfError();
    return position;
}

} // namespace qvqpxi
