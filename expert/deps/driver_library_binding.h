// Loading a driver library and binding its entry points by name, in the two ways the wrappers
// report what is missing: thrown at once (the link-manager and cabled-PCIe wrappers), or kept in
// one status that the caller passes through the load and every lookup (the bridge and chassis
// query libraries).
#pragma once

#include "qvdynlib/loaded_module.h"
#include "status/local_status.h"
#include "status/status.h"

namespace nQvKylConfixExpert_15_0 {

// Loads the library; a failure is thrown as the loader reported it (qvplaterr_invalidParameter
// with the path and the system's description). While another exception unwinds nothing is thrown
// and the module stays empty.
inline cLoadedModule loadDriverLibrary(const char* name)
{
    qverr::LocalStatus status;
    cLoadedModule module(name, status.status());
    status.throwIfError();
    return module;
}

// Looks name up with a status of its own; a missing entry point is thrown at once as the loader
// reported it (qvplaterr_invalidParameter naming the symbol). While another exception unwinds
// nothing is thrown and entry stays null.
template <typename Function>
void bindEntryPoint(Function& entry, const cLoadedModule& module, const char* name)
{
    qverr::LocalStatus status;
    void* const address = module.getSymbol(name, status.status());
    status.throwIfError();
    entry = reinterpret_cast<Function>(address);
}

// Looks name up through the caller's status. Once that holds an error, entry stays null and the
// status is left alone, so that it describes the first failure only.
template <typename Function>
void bindEntryPoint(Function& entry, const cLoadedModule& module, const char* name,
                    qverr::Status& status) noexcept
{
    entry = reinterpret_cast<Function>(module.getSymbol(name, status));
}

// Whether any of the entry points is still null after binding: a library may export a name
// with a null address, which would fail only at the first call.
template <typename... Functions> bool anyUnbound(Functions... entries) noexcept
{
    return ((entries == nullptr) || ...);
}

} // namespace nQvKylConfixExpert_15_0
