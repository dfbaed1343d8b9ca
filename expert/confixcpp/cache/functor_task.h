// confixcpp::FunctorTask<F>: a task that calls a function object it holds by value; its clone
// holds a copy of that object.
#pragma once

#include "confixcpp/cache/task.h"

#include <memory>
#include <utility>

namespace confixcpp {

template <typename F> class FunctorTask final : public Task {
public:
    explicit FunctorTask(F function) : m_function(std::move(function)) {}

    std::unique_ptr<Task> Clone() const override
    {
        return std::make_unique<FunctorTask>(m_function);
    }
    void Run() override { m_function(); }

    const F& function() const noexcept { return m_function; }

private:
    F m_function;
};

// A task calling function, for handing to TaskQueue::Enqueue.
template <typename F> std::unique_ptr<Task> makeFunctorTask(F function)
{
    return std::make_unique<FunctorTask<F>>(std::move(function));
}

} // namespace confixcpp
