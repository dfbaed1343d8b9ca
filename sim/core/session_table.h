// The sessions one driver library has issued, each with what the library tracks for it.
// Session numbers are never 0 and never reused within a process, so a stale session is always
// recognised.
#pragma once

#include <cstdint>
#include <map>

namespace qvsim {

template <typename PerSession> class SessionTable {
public:
    explicit SessionTable(uint32_t firstSession) : m_next(firstSession) {}

    uint32_t open()
    {
        const uint32_t session = m_next++;
        m_sessions.emplace(session, PerSession{});
        return session;
    }

    bool close(uint32_t session) { return m_sessions.erase(session) > 0; }

    PerSession* find(uint32_t session)
    {
        const auto found = m_sessions.find(session);
        return found == m_sessions.end() ? nullptr : &found->second;
    }

    std::map<uint32_t, PerSession>& all() noexcept { return m_sessions; }
    void clear() noexcept { m_sessions.clear(); }

private:
    uint32_t m_next;
    std::map<uint32_t, PerSession> m_sessions;
};

// What a session tracks when it tracks nothing but being open.
struct NoSessionState {};

// Open counts per object (bridge handle or device identifier) of one session.
template <typename Key> using OpenCounts = std::map<Key, uint32_t>;

} // namespace qvsim
