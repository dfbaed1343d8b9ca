// What makes two driver calls the same call, here and at a site: the function, its integer
// arguments other than the sessions and chassis handles a library issues (which differ from run
// to run), and its first text argument. A replay answers a call when the capture holds a call
// with the same identity; a failure it replays is aimed at the same arguments.
#pragma once

#include "call_arguments.h"
#include "driver_function.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvsim {

struct CallIdentity {
    DriverFunction function{};
    uint32_t mask = 0; // the arguments that count, bit i for argument i
    std::array<uint64_t, QVKYLSIM_MAX_ARGUMENTS> values{};
    std::string text;

    auto operator<=>(const CallIdentity&) const = default;
};

CallIdentity identityOf(DriverFunction function, const CallArguments& arguments);

// The name of integer argument index of the function, as its declaration names it ("device").
std::string_view argumentName(DriverFunction function, uint32_t index);

// The identity as a person reads it: "kylManager_getDeviceAttributeI32 (device 0x4B590001,
// attribute 0x1006800)".
std::string describe(const CallIdentity& identity);

} // namespace qvsim
