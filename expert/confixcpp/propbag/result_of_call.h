// How the bags and enumerators answer their host: every operation runs its body through
// resultOfCall, so that no exception leaves it and every failure becomes its result code.
#pragma once

#include "confixcpp/to_result.h"

#include <qvkylcfe/cxbase.h>

namespace confixcpp {

// The body's own answer; whatever it throws answers what toResult gives for it without an expert
// (std::bad_alloc E_OUTOFMEMORY, a code from throwResult its value, anything else a failure).
template <typename Body> HRESULT resultOfCall(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return toResult(nullptr);
    }
}

} // namespace confixcpp
