// COM-style base types shared by a configuration host and the expert.
//
// On Windows they are the platform's own (IUnknown, GUID, HRESULT, BSTR, the task allocator and
// the BSTR functions). Elsewhere this header defines the same shapes, so that a host and the
// expert built on one platform agree on them; the allocator and BSTR functions are inline, so a
// BSTR made on one side can be freed on the other.
#ifndef QVKYLCFE_CXBASE_H
#define QVKYLCFE_CXBASE_H

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>
#include <windows.h>

// The expert's export: exported from the library that defines QVKYLCFE_BUILDING_LIBRARY, a plain
// declaration for a host (which may link the import library or look the entry point up by name).
#ifdef QVKYLCFE_BUILDING_LIBRARY
#define QVKYL_EXPORT_API __declspec(dllexport)
#else
#define QVKYL_EXPORT_API
#endif
#define QVKYL_CALLTYPE STDAPICALLTYPE

#else

#include "cxbase_posix.h"

#endif

#endif
