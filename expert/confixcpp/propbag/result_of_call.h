// How the bags and enumerators answer their host: every operation runs its body through
// resultOfCall, so that no exception leaves it and every failure becomes its result code.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <new>

namespace confixcpp {

// The body's own answer; std::bad_alloc gives E_OUTOFMEMORY, a thrown long (a failed creation)
// its value, anything else E_FAIL.
template <typename Body> HRESULT resultOfCall(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (long result) {
        return static_cast<HRESULT>(result);
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace confixcpp
