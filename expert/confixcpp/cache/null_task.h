// confixcpp::NullTask: the task that does nothing, which an empty TaskHandle stands for.
#pragma once

#include "confixcpp/cache/task.h"

#include <memory>

namespace confixcpp {

class NullTask final : public Task {
public:
    NullTask() = default;

    std::unique_ptr<Task> Clone() const override { return std::make_unique<NullTask>(); }
    void Run() override {}
};

} // namespace confixcpp
