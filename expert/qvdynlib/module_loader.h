// Loading a driver library at run time, looking up its entry points and unloading it. Failures
// are reported only through the status, never thrown: the caller decides whether to throw.
#pragma once

#include "qvplat/quarks/module.h"
#include "status/status.h"

namespace nQvKylConfixExpert_15_0 {

using nQVPLAT000::quarks::tModuleHandle;

// Loads the library named by the UTF-8 file name or path with the system's default search order
// and stores its handle in module, null on failure. Does nothing when status already holds an
// error. A failure sets qvplaterr_invalidParameter with the name and the system's description, or
// qvplaterr_memoryFull when memory ran out before the system was asked (converting the name, or
// finding where to look for the library).
void qvdynlib_load(tModuleHandle& module, const char* name, qverr::Status& status) noexcept;

// The entry point's address. Null at once, leaving status untouched, when status already holds an
// error; otherwise a missing entry point sets qvplaterr_invalidParameter with its name and the
// system's description, and answers null.
void* qvdynlib_getSymbol(tModuleHandle module, const char* name, qverr::Status& status) noexcept;

// Unloads a loaded module and sets the handle to null; a null handle is left alone.
void qvdynlib_unload(tModuleHandle& module) noexcept;

} // namespace nQvKylConfixExpert_15_0
