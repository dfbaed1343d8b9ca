#include "qvplat/protons/thread/work_item_wrapper.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

tWorkItemWrapper::tWorkItemWrapper() noexcept : m_item(&runWrapped, this, &dequeueWrapped) {}

tWorkItemWrapper::~tWorkItemWrapper() = default;

void tWorkItemWrapper::onDequeue() noexcept {}

tWorkItem* tWorkItemWrapper::runWrapped(tWorkItem* item) noexcept
{
    // run() may destroy the wrapper, so only its answer is used afterwards.
    return static_cast<tWorkItemWrapper*>(item->context)->run();
}

void tWorkItemWrapper::dequeueWrapped(tWorkItem* item) noexcept
{
    static_cast<tWorkItemWrapper*>(item->context)->onDequeue();
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
