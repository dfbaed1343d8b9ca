// The name a thread was given, for the backend's own use: the calling thread's, or any thread's
// of the process (counting the threads by name).
#pragma once

#include <windows.h>

#include <cstddef>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// The thread's description in UTF-8, cut to fit the buffer without splitting a character; false
// when the system cannot tell or size is 0.
bool threadDescription(HANDLE thread, char* buffer, std::size_t size) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
