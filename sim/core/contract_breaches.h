// The calls that broke the driver contract: a session or handle that is not open or was never
// given out, a session or handle closed while a call on it still runs, a null where the contract
// wants a pointer, an argument the contract fixes given otherwise. The simulated libraries answer
// such a call as a real library might (an invalid-session or invalid-parameter status) and keep
// it here, so that a test or a tool over the simulated system sees what a real driver would only
// show as a crash now and then. Not locked itself: the simulated system guards it with its own
// lock.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

class ContractBreaches {
public:
    // The texts kept; a run that breaks the contract without end keeps counting, not growing.
    static constexpr std::size_t kKept = 256;

    // Keeps "function(arguments): what", and writes it as one line to standard error unless
    // echoing is off.
    void record(DriverFunction function, const CallArguments& arguments, std::string_view what);

    // Every breach since the last clear, kept or not.
    uint64_t count() const noexcept { return m_count; }
    // The breach at index, oldest first; null past the kept ones.
    const std::string* at(std::size_t index) const noexcept;

    void clear() noexcept;

    // Whether each breach is also written to standard error (on at start): a program over the
    // simulated system says what broke even when nobody asks.
    void setEcho(bool echo) noexcept { m_echo = echo; }

private:
    std::vector<std::string> m_kept;
    uint64_t m_count = 0;
    bool m_echo = true;
};

// "0x4c4d0001", as breaches write numbers.
std::string hexText(uint64_t value);

// "function(0x1, 0x2)", as a breach names its call.
std::string describeCall(DriverFunction function, const CallArguments& arguments);

} // namespace qvsim
