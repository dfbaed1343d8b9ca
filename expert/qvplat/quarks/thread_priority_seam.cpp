#include "qvplat/quarks/thread_priority_seam.h"

#include <atomic>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// Queries still answered as usual; negative while the seam is not armed.
std::atomic<int> g_normalQueries{-1};
// Whether a query was refused since the seam was armed: from then on changes fail too.
std::atomic<bool> g_refusing{false};

} // namespace

void refuseThreadPrioritiesAfter(int normalQueries) noexcept
{
    g_refusing.store(false);
    g_normalQueries.store(normalQueries < 0 ? -1 : normalQueries);
}

bool threadPriorityQueryRefused() noexcept
{
    int remaining = g_normalQueries.load();
    while (remaining > 0) {
        if (g_normalQueries.compare_exchange_weak(remaining, remaining - 1)) return false;
    }
    if (remaining != 0) return false;
    g_refusing.store(true);
    return true;
}

bool threadPriorityChangesRefused() noexcept
{
    return g_normalQueries.load() == 0 && g_refusing.load();
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
