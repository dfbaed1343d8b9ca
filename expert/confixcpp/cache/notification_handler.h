// confixcpp::NotificationHandler: what the expert's code tells that items arrived (kItemAdded),
// went away (kItemRemoved) or changed (kItemChanged). Kinds are passed on unchanged; names are
// UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

class NotificationHandler {
public:
    NotificationHandler(const NotificationHandler&) = delete;
    NotificationHandler& operator=(const NotificationHandler&) = delete;
    virtual ~NotificationHandler() = default;

    // The same as the list form with a list of that one name.
    virtual void Notify(uint32_t kind, const std::string& name) = 0;
    virtual void Notify(uint32_t kind, const std::vector<std::string>& names) = 0;
    // Whether a host sink is registered to receive notifications.
    virtual bool HasSink() const noexcept = 0;

protected:
    NotificationHandler() = default;
};

} // namespace confixcpp
