// While the simulated system replays a capture: the calls the capture answers, and each call the
// expert makes here that it does not answer, named once on standard error and counted, so that a
// difference between the site and here shows. Not locked itself: the simulated system guards it
// with its own lock.
#pragma once

#include "call_identity.h"

#include <cstdint>
#include <set>
#include <string>

namespace qvsim {

class ReplayCheck {
public:
    ReplayCheck(std::string source, std::set<CallIdentity> answered);

    void note(DriverFunction function, const CallArguments& arguments);

    uint64_t unanswered() const noexcept { return m_unanswered; }
    void resetCount() noexcept { m_unanswered = 0; }

private:
    std::string m_source;
    std::set<CallIdentity> m_answered;
    std::set<CallIdentity> m_named; // unanswered calls named on standard error already
    uint64_t m_unanswered = 0;
};

} // namespace qvsim
