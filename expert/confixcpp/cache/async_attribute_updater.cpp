#include "confixcpp/cache/async_attribute_updater.h"

#include <qvkylcfe/cxhostobjects.h>

#include <utility>

namespace confixcpp {

AsyncAttributeUpdater::AsyncAttributeUpdater(NotificationHandler& handler, ItemHandle item,
                                             std::vector<uint32_t> tags) noexcept
    : m_handler(&handler), m_item(std::move(item)), m_tags(std::move(tags))
{
}

void AsyncAttributeUpdater::operator()() const
{
    static_cast<void>(m_item->UpdateAttributes(m_tags));
    m_handler->Notify(kItemChanged, m_item->GetName());
}

} // namespace confixcpp
