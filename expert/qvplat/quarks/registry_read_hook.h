// A seam for tests of registry readers: a hook that the registry calls before each read, so that a
// test can change a value between two reads of it or make a read fail the way the system can
// (access denied, I/O pending ...), on every platform and whatever rights the test runs with.
// Programs other than tests never set it.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// The read about to happen: openLocalMachineKey, or queryValue without or with a data buffer.
enum class tRegistryRead { openKey, querySize, queryData };

// Answers a Win32 error number to fail the read with, or 0 to let it go ahead. It may write the
// registry through writeLocalMachineValue meanwhile.
using tRegistryReadHook = uint32_t (*)(tRegistryRead read, void* context) noexcept;

// Sets the hook (null removes it). Set while no registry read runs.
void setRegistryReadHook(tRegistryReadHook hook, void* context) noexcept;

// For the registry backends: what the hook answers for a read, 0 when there is none; a query is
// one of the data when it has a buffer to fill.
uint32_t registryReadHookAnswer(tRegistryRead read) noexcept;

inline uint32_t registryQueryHookAnswer(const uint8_t* data) noexcept
{
    return registryReadHookAnswer(data != nullptr ? tRegistryRead::queryData
                                                  : tRegistryRead::querySize);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
