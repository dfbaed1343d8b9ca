#include "replay_check.h"

#include <cstdio>
#include <utility>

namespace qvsim {

ReplayCheck::ReplayCheck(std::string source, std::set<CallIdentity> answered)
    : m_source(std::move(source)), m_answered(std::move(answered))
{
}

void ReplayCheck::note(DriverFunction function, const CallArguments& arguments)
{
    // A chassis wait and its cancel answer the timing of this run, never data of the site: a
    // capture holds them or not as the expert's worker happened to reach its wait there.
    if (function == DriverFunction::qvqpxi_waitForSessionInvalidation ||
        function == DriverFunction::qvqpxi_cancelWaitForInvalidation)
        return;
    CallIdentity identity = identityOf(function, arguments);
    if (m_answered.count(identity) > 0) return;
    ++m_unanswered;
    if (!m_named.insert(identity).second) return;
    std::fprintf(stderr, "qvkylsim: replay: %s does not answer %s\n", m_source.c_str(),
                 describe(identity).c_str());
}

} // namespace qvsim
