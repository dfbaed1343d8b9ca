// confixcpp::Task: a piece of background work that can copy itself, so that each queue level
// keeps a copy of its own. A failing task never disturbs the queue that runs it.
#pragma once

#include <memory>

namespace confixcpp {

class Task {
public:
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    virtual ~Task() = default;

    // A new task of the same kind and contents.
    virtual std::unique_ptr<Task> Clone() const = 0;
    // Does the work; may throw.
    virtual void Run() = 0;
    // Runs the work and swallows whatever it throws: background work has nobody to report to.
    virtual void Execute() noexcept;

protected:
    Task() = default;
};

} // namespace confixcpp
