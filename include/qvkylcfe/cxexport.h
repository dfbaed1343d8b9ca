// The expert library's one export. A host calls it once after loading the library, receives the
// expert with one reference and calls IcxSysExpert::Initialize before anything else.
#ifndef QVKYLCFE_CXEXPORT_H
#define QVKYLCFE_CXEXPORT_H

#include "cxbase.h"
#include "cxidentifiers.h"

// E_POINTER for a null out; E_OUTOFMEMORY when the expert cannot be made; S_OK otherwise.
extern "C" QVKYL_EXPORT_API HRESULT QVKYL_CALLTYPE createKylConfixExpert(IcxSysExpert** expert);

// For a host that looks the export up by name (GetProcAddress, dlsym).
typedef HRESULT(QVKYL_CALLTYPE* cxCreateExpertFunction)(IcxSysExpert** expert);
inline constexpr char kCreateExpertEntryPoint[] = "createKylConfixExpert";

#endif
