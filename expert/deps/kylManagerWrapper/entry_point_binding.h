// Binding one entry point of the link manager, each lookup with a status of its own.
#pragma once

#include "qvdynlib/loaded_module.h"
#include "status/local_status.h"

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

// Looks name up in module and stores its address in entry. A missing entry point is thrown at
// once as the loader reported it (qvplaterr_invalidParameter naming the symbol).
template <typename Function>
void bindEntryPoint(Function& entry, const cLoadedModule& module, const char* name)
{
    qverr::LocalStatus status;
    void* const address = module.getSymbol(name, status.status());
    status.throwIfError();
    entry = reinterpret_cast<Function>(address);
}

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0
