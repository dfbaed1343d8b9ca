#include "confixcpp/cache/task.h"

namespace confixcpp {

void Task::Execute() noexcept
{
    try {
        Run();
    } catch (...) {
        // A task's failure ends that task only; the queue goes on with the next one.
    }
}

} // namespace confixcpp
