// For the elevation test: whether the system treats the process as an administrator, learnt from
// what the system grants it rather than from the call under test. Each backend directory holds
// the witness of its platform.
#pragma once

#include <optional>

namespace quarkstest {

// Nothing when the system cannot tell.
std::optional<bool> witnessedElevation();

} // namespace quarkstest
