/*
 * Holds the single instantiation that work_queue.h declares extern.
 */
#include "qvplat/protons/thread/work_queue.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

template class tWorkQueue<tFastMutex, 2>;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
