/*
 * Copies, moves, closes and queries the one library handle an item owns. A handle of 0 marks an
 * item that owns nothing: moves leave it in their source, and closing then skips the library. Each
 * query hands the library a fresh status and throws on an error before its result is used.
 */
#include "item.h"

#include <utility>

namespace qvqpxi {

Item::Item(QPXILibrary& library, uintptr_t handle) noexcept : m_library(&library), m_handle(handle)
{
}

Item::Item(const Item& other) : m_library(other.m_library), m_handle(0)
{
    if (other.m_handle == 0) return;
    // A local item holds the duplicate first, so a failure that came with a handle still closes
    // it. This object's own destructor would not run if its constructor threw.
    Item copy = adopt<Item>(*m_library, [&](qverr::Status* status) {
        return m_library->duplicate(other.m_handle, status);
    });
    m_handle = std::exchange(copy.m_handle, 0);
}

Item::Item(Item&& other) noexcept
    : m_library(other.m_library), m_handle(std::exchange(other.m_handle, 0))
{
}

Item& Item::operator=(const Item& other)
{
    // The duplicate is made before the old handle is closed, so a failing copy leaves this item as
    // it was.
    if (this != &other) *this = Item(other);
    return *this;
}

Item& Item::operator=(Item&& other) noexcept
{
    if (this != &other) {
        closeHandle();
        m_library = other.m_library;
        m_handle = std::exchange(other.m_handle, 0);
    }
    return *this;
}

Item::~Item()
{
    closeHandle();
}

void Item::closeHandle() noexcept
{
    if (m_handle != 0) m_library->close(std::exchange(m_handle, 0));
}

std::string Item::getStringAttribute(uint32_t attribute) const
{
    qverr::LocalStatus status;
    const uintptr_t text = m_library->getStringAttribute(m_handle, attribute, status.pointer());
    status.throwIfError();
    // The library's text is NUL-terminated and lives until the next call on this handle.
    return text != 0 ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

uint32_t Item::getU32Attribute(uint32_t attribute) const
{
    qverr::LocalStatus status;
    const uint32_t value = m_library->getU32Attribute(m_handle, attribute, status.pointer());
    status.throwIfError();
    return value;
}

std::vector<Item> Item::getContainedItems(uint32_t kind) const
{
    return listContained<Item>(kind);
}

} // namespace qvqpxi
