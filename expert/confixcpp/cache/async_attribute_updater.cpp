#include "confixcpp/cache/async_attribute_updater.h"

#include <qvkylcfe/cxhostobjects.h>

#include <exception>
#include <utility>

namespace confixcpp {

AsyncAttributeUpdater::AsyncAttributeUpdater(NotificationHandler& handler, ItemHandle item,
                                             std::vector<uint32_t> tags) noexcept
    : m_handler(&handler), m_item(std::move(item)), m_tags(std::move(tags))
{
}

void AsyncAttributeUpdater::operator()() const
{
    // The host was told that a notice follows, so a failed update is noticed as well: the host
    // then reads whatever the item holds. The failure itself still leaves the task.
    std::exception_ptr failure;
    try {
        static_cast<void>(m_item->UpdateAttributes(m_tags));
    } catch (...) {
        failure = std::current_exception();
    }
    m_handler->Notify(kItemChanged, m_item->GetName());
    if (failure) std::rethrow_exception(failure);
}

} // namespace confixcpp
