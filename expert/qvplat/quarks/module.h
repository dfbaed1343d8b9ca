// Loading a dynamic library at run time and looking up its entry points.
#pragma once

#include "wide_char.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

using tModuleHandle = void*;

// What the system said about a failed load or lookup: the interface that failed ("win32" or
// "dlfcn"), the system's error number and its message text as the system gives it (empty when
// the system has none). outOfMemory tells that the loader's own memory ran out before it could
// ask the system for the library, so that nothing was looked for.
struct tSystemError {
    const char* api = "";
    uint32_t code = 0;
    char message[1024] = {};
    bool outOfMemory = false;
};

// Loads the library with the system's default search order. On POSIX a name "x.dll" is looked up
// as "libx.so", and a name without a directory is, as on Windows, a library of that name the
// process has loaded already, else the one beside the program, else where dlopen searches; when
// memory runs out on the way, nothing is loaded (the search is never widened past the program's
// directory). Null on failure, with error filled in; a null or empty name fails.
tModuleHandle loadModule(const tWideChar* name, tSystemError& error) noexcept;

// The entry point's address; null on failure, with error filled in.
void* moduleSymbol(tModuleHandle module, const char* name, tSystemError& error) noexcept;

void unloadModule(tModuleHandle module) noexcept;

// Whether the library that loadModule(name) would load is loaded in the process now; false for
// a null or empty name. Loads nothing.
bool isModuleLoaded(const tWideChar* name) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
