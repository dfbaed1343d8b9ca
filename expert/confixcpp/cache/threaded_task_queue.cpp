/*
 * Instantiates the two-thread queue that the header declares extern.
 */
#include "confixcpp/cache/threaded_task_queue.h"

namespace confixcpp {

template class ThreadedTaskQueue<2>;

} // namespace confixcpp
