// The guard of every host-facing operation: the result code for the exception in flight.
#pragma once

#include "expert.h"

#include <cstdint>

namespace confixcpp {

// Call only inside a catch handler, with the exception being handled still in flight:
//
//     try {
//         m_expert->getPropertyBag(*out, name);
//         return S_OK;
//     } catch (...) {
//         return confixcpp::toResult(m_expert.get());
//     }
//
// With an expert, its translateException answers first. Whatever it rethrows (and whatever is in
// flight when there is no expert) maps in this order: std::bad_alloc E_OUTOFMEMORY, an
// HResultException its code, any other std::exception E_FAIL, a thrown long (throwResult,
// thrown_result.h) its value, anything else E_FAIL. No exception leaves.
int32_t toResult(Expert* expert) noexcept;

} // namespace confixcpp
