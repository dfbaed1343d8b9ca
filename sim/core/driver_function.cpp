/*
 * Looks up a driver function by its exact name; the table index is the enumerator's value.
 */
#include "driver_function.h"

namespace qvsim {

std::optional<DriverFunction> driverFunctionNamed(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < kDriverFunctionCount; ++i) {
        if (name == kDriverFunctions[i].name) return static_cast<DriverFunction>(i);
    }
    return std::nullopt;
}

} // namespace qvsim
