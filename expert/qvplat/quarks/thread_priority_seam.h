// A seam for tests of what owns threads: threads whose priority cannot be set, so that a test can
// make a thread start fail after the thread was created, as a system that refuses the change
// does. Programs other than tests never set it.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// From now on the first normalQueries priority queries (one per thread a start creates) answer
// as usual and every later one answers a priority above the normal one; once one was refused,
// setThreadPriority cannot change a priority either. A negative count lets every query and
// change work again.
void refuseThreadPrioritiesAfter(int normalQueries) noexcept;

// For the thread backends. Whether this priority query is refused (it counts as one of the
// queries answered as usual otherwise), and whether priority changes are refused now.
bool threadPriorityQueryRefused() noexcept;
bool threadPriorityChangesRefused() noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
