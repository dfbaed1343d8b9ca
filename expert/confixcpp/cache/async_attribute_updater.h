// confixcpp::AsyncAttributeUpdater: the function object of a deferred attribute update. Run on a
// task-queue thread, it brings the item's tags up to date and then tells the host, through a
// kItemChanged notification, that the values it was asked for are ready.
#pragma once

#include "confixcpp/cache/notification_handler.h"
#include "confixcpp/item/item_handle.h"

#include <cstdint>
#include <vector>

namespace confixcpp {

class AsyncAttributeUpdater {
public:
    // handler is not owned (the expert's asynchronous handler); the updater and each of its copies
    // hold a reference of their own on the item.
    AsyncAttributeUpdater(NotificationHandler& handler, ItemHandle item,
                          std::vector<uint32_t> tags) noexcept;

    // The notification follows whatever the update answers or throws: the host waits for it
    // either way. An exception of the update is thrown again after the notification.
    void operator()() const;

    const ItemHandle& item() const noexcept { return m_item; }
    const std::vector<uint32_t>& tags() const noexcept { return m_tags; }

private:
    NotificationHandler* m_handler;
    ItemHandle m_item;
    std::vector<uint32_t> m_tags;
};

} // namespace confixcpp
