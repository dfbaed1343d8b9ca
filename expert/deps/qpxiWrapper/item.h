// An item of the chassis description (a session, chassis, slot, device or trigger bridge): a
// value that owns one library handle and closes it when it goes. Copies hold handles of their
// own. Operations throw the library's failure as a qverr::Exception whose text is what the
// library wrote.
#pragma once

#include "item_container.h"
#include "qpxi_library.h"

#include "status/local_status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvqpxi {

class Item {
public:
    // Takes over handle (0 for an empty item); the library is not owned and must outlive the
    // item and its copies.
    Item(QPXILibrary& library, uintptr_t handle) noexcept;

    // A second handle to the same item from the library; an empty item copies as empty.
    Item(const Item& other);
    Item(Item&& other) noexcept;
    Item& operator=(const Item& other);
    Item& operator=(Item&& other) noexcept;

    virtual ~Item();

    virtual std::string getStringAttribute(uint32_t attribute) const;
    virtual uint32_t getU32Attribute(uint32_t attribute) const;
    // The items of one container kind that this item holds.
    virtual std::vector<Item> getContainedItems(uint32_t kind) const;

    QPXILibrary& library() const noexcept { return *m_library; }
    uintptr_t handle() const noexcept { return m_handle; }
    bool isEmpty() const noexcept { return m_handle == 0; }

protected:
    // Wraps the handle that open (called with a fresh status) answers as a Result, then throws
    // the status when it holds an error; the wrapper closes whatever handle came back.
    template <typename Result, typename Open> static Result adopt(QPXILibrary& library, Open&& open)
    {
        qverr::LocalStatus status;
        Result result(library, open(status.pointer()));
        status.throwIfError();
        return result;
    }

    // The item of one kind (1 chassis, 2 slot) that holds this one.
    template <typename Result> Result openContainingItem(uint32_t kind) const
    {
        return adopt<Result>(*m_library, [&](qverr::Status* status) {
            return m_library->openContainingItem(m_handle, kind, status);
        });
    }

    // Every item of a container kind, each as an Element holding its own handle.
    template <typename Element> std::vector<Element> listContained(uint32_t kind) const;

private:
    void closeHandle() noexcept;

    QPXILibrary* m_library;
    uintptr_t m_handle;
};

template <typename Element> std::vector<Element> Item::listContained(uint32_t kind) const
{
    const auto container = adopt<ItemContainer>(*m_library, [&](qverr::Status* status) {
        return m_library->getItemContainer(m_handle, kind, status);
    });
    std::vector<Element> items;
    // The end is asked for afresh each round.
    for (uint64_t position = container.begin(); position != container.end();) {
        const auto returned = adopt<Element>(*m_library, [&](qverr::Status* status) {
            return m_library->ItemIterator_nextItem(container.handle(), &position, status);
        });
        // The vector keeps a handle of its own; the one the iteration answered is closed.
        items.push_back(returned);
    }
    return items;
}

} // namespace qvqpxi
