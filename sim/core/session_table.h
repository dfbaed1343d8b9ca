// The sessions one driver library has issued, each with what the library tracks for it.
// Session numbers are never 0 and never reused within a process, so a stale session is always
// recognised, and told apart from one that a reset of the system forgot.
#pragma once

#include <cstdint>
#include <map>

namespace qvsim {

// What a session number stands for now.
enum class SessionState {
    open,
    closed,      // issued, then closed by the library's close
    forgotten,   // issued before the last reset, which forgot it with everything else
    neverIssued, // no session of this library ever had the number
};

template <typename PerSession> class SessionTable {
public:
    explicit SessionTable(uint32_t firstSession)
        : m_first(firstSession), m_next(firstSession), m_forgottenBelow(firstSession)
    {
    }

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

    SessionState stateOf(uint32_t session) const
    {
        if (m_sessions.count(session) > 0) return SessionState::open;
        if (session < m_first || session >= m_next) return SessionState::neverIssued;
        return session < m_forgottenBelow ? SessionState::forgotten : SessionState::closed;
    }

    std::map<uint32_t, PerSession>& all() noexcept { return m_sessions; }

    // Forgets every session, as a reset does.
    void clear() noexcept
    {
        m_sessions.clear();
        m_forgottenBelow = m_next;
    }

private:
    uint32_t m_first;
    uint32_t m_next;
    uint32_t m_forgottenBelow;
    std::map<uint32_t, PerSession> m_sessions;
};

// What a session tracks when it tracks nothing but being open.
struct NoSessionState {};

// Open counts per object (bridge handle or device identifier) of one session.
template <typename Key> using OpenCounts = std::map<Key, uint32_t>;

} // namespace qvsim
