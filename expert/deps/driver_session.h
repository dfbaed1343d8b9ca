// The session a driver library issued, called in from many threads and closed while some of
// those calls may still be under way (the expert closes the link-manager session first when it
// goes, while its queue threads may be reading). Each call holds the session shared for as long
// as it runs; opening and closing hold it alone. So a close waits for the calls under way, which
// are short driver calls, and a call that starts after the close finds no session and never
// reaches the library with a number the library no longer knows.
#pragma once

#include "qvplat/quarks/shared_lock.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace nQvKylConfixExpert_15_0 {

class cDriverSession {
    using tLock = nQVPLAT000::quarks::tSharedLock;

public:
    // One call's hold of the session: the session it may use, or 0 when there is none.
    class tCall {
    public:
        uint32_t value() const noexcept { return m_value; }

    private:
        friend class cDriverSession;
        explicit tCall(const cDriverSession& session)
            : m_hold(session.m_lock), m_value(session.m_value)
        {
        }

        std::shared_lock<tLock> m_hold;
        uint32_t m_value;
    };

    // The session held alone, while it is opened or closed: no call runs meanwhile.
    class tChange {
    public:
        uint32_t value() const noexcept { return m_session.m_value; }
        void set(uint32_t session) noexcept { m_session.m_value = session; }
        // The session, now taken out: 0 when there was none.
        uint32_t take() noexcept { return std::exchange(m_session.m_value, 0); }

    private:
        friend class cDriverSession;
        explicit tChange(cDriverSession& session) : m_hold(session.m_lock), m_session(session) {}

        std::unique_lock<tLock> m_hold;
        cDriverSession& m_session;
    };

    cDriverSession() = default;
    cDriverSession(const cDriverSession&) = delete;
    cDriverSession& operator=(const cDriverSession&) = delete;

    // For a call: waits while the session is being opened or closed.
    tCall call() const { return tCall(*this); }
    // For opening or closing: waits for every call under way.
    tChange change() { return tChange(*this); }

private:
    mutable tLock m_lock;
    uint32_t m_value = 0; // 0: no session
};

} // namespace nQvKylConfixExpert_15_0
