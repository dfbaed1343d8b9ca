// The handles the chassis query library has issued: sessions, items and item containers.
// Handles are never 0 and never reused within a process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qvsim {

// One chassis query session, shared by every handle to it (qvqpxi_duplicate makes more). A
// waiting thread holds it too, so closing the last handle never pulls it from under the wait.
struct ChassisSession {
    bool invalidated = false;
    bool cancelled = false;
    bool closed = false;
    uint32_t handles = 0;
};

// An item of the chassis description. Items name what they stand for, not a copy of it, so that
// they see later changes and fail once it is gone.
struct ChassisItem {
    uint32_t kind = 0;    // kQpxiKind...
    uint32_t chassis = 0; // chassis number (chassis, slot, trigger bridge)
    uint32_t number = 0;  // slot or trigger bridge number
    uint32_t device = 0;  // link-manager handle (device)
    std::string text;     // the last text handed out through this handle
};

struct ChassisContainer {
    std::vector<ChassisItem> items;
};

using ChassisObject = std::variant<std::shared_ptr<ChassisSession>, ChassisItem, ChassisContainer>;

// What a handle stands for now.
enum class HandleState {
    open,
    closed,      // issued, then closed or destroyed
    forgotten,   // issued before the last reset, which forgot it with everything else
    neverIssued, // the library never gave out this value
};

class ChassisHandles {
public:
    uintptr_t add(ChassisObject object);

    HandleState stateOf(uintptr_t handle) const
    {
        if (m_handles.count(handle) > 0) return HandleState::open;
        if (handle < kFirst || handle >= m_next) return HandleState::neverIssued;
        return handle < m_forgottenBelow ? HandleState::forgotten : HandleState::closed;
    }

    template <typename Kind> Kind* find(uintptr_t handle)
    {
        const auto found = m_handles.find(handle);
        return found == m_handles.end() ? nullptr : std::get_if<Kind>(&found->second);
    }

    // Releases a handle of the given kind; answers whether there was one. Closing the last
    // handle of a session marks it closed.
    template <typename Kind> bool remove(uintptr_t handle)
    {
        const auto found = m_handles.find(handle);
        if (found == m_handles.end() || !std::holds_alternative<Kind>(found->second)) return false;
        if (auto* session = std::get_if<std::shared_ptr<ChassisSession>>(&found->second)) {
            if (--(*session)->handles == 0) (*session)->closed = true;
        }
        m_handles.erase(found);
        return true;
    }

    // Marks every open session invalidated; answers how many there were.
    uint32_t invalidateSessions();

    // Drops every handle; sessions are invalidated and closed first, so waits on them end.
    void forgetAll();

    uint32_t handleCount() const noexcept { return static_cast<uint32_t>(m_handles.size()); }
    uint32_t sessionCount() const;

private:
    template <typename Visit> void forEachSession(Visit visit) const
    {
        std::vector<ChassisSession*> seen;
        for (const auto& [handle, object] : m_handles) {
            if (const auto* session = std::get_if<std::shared_ptr<ChassisSession>>(&object)) {
                bool known = false;
                for (const ChassisSession* s : seen)
                    known = known || s == session->get();
                if (!known) {
                    seen.push_back(session->get());
                    visit(**session);
                }
            }
        }
    }

    static constexpr uintptr_t kFirst = 0x51500001;
    uintptr_t m_next = kFirst;
    uintptr_t m_forgottenBelow = kFirst;
    std::map<uintptr_t, ChassisObject> m_handles;
};

} // namespace qvsim
