// A thread that keeps the module it runs in loaded: for work that may drop the last outside
// reference to that module while it runs (a host that releases an object and then unloads the
// library), so that its code stays mapped until the work is done.
#pragma once

#include "qvplat/quarks/thread.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// Starts routine(context) on a new thread that nobody waits for. Before it returns, this takes a
// reference on the module this code is linked into (none is needed when that is the program
// itself); the thread drops it as its very last step, after routine has returned, in a way that
// never returns into the module's code, so that it may be the module's last reference. Answers
// false, running nothing and holding nothing, when the reference cannot be taken or the thread
// cannot be started.
bool startModuleHoldingThread(tThreadRoutine routine, void* context) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
