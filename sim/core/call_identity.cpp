#include "call_identity.h"

#include "qvkylcap/call_schema.h"

#include <cstdio>

namespace qvsim {

namespace {

// Arguments that name what a library issued in this run: a session or a chassis query handle.
bool isIssued(std::string_view name)
{
    return name == "session" || name == "item" || name == "container" || name == "chassis";
}

const qvkylcap::tCallSchema& schemaOf(DriverFunction function)
{
    return *qvkylcap::callSchema(infoOf(function).name);
}

} // namespace

std::string_view argumentName(DriverFunction function, uint32_t index)
{
    const qvkylcap::tCallSchema& schema = schemaOf(function);
    uint32_t scalar = 0;
    for (std::size_t i = 0; i < schema.parameterCount; ++i) {
        if (schema.parameters[i].kind != qvkylcap::eParameter::Scalar) continue;
        if (scalar++ == index) return schema.parameters[i].name;
    }
    return {};
}

CallIdentity identityOf(DriverFunction function, const CallArguments& arguments)
{
    CallIdentity identity;
    identity.function = function;
    for (uint32_t i = 0; i < arguments.count; ++i) {
        if (isIssued(argumentName(function, i))) continue;
        identity.mask |= 1u << i;
        identity.values[i] = arguments.values[i];
    }
    identity.text = arguments.text.data();
    return identity;
}

std::string describe(const CallIdentity& identity)
{
    std::string text(infoOf(identity.function).name);
    std::string details;
    for (uint32_t i = 0; i < QVKYLSIM_MAX_ARGUMENTS; ++i) {
        if ((identity.mask & (1u << i)) == 0) continue;
        char value[32];
        std::snprintf(value, sizeof value, "0x%llX",
                      static_cast<unsigned long long>(identity.values[i]));
        details += (details.empty() ? "" : ", ") + std::string(argumentName(identity.function, i)) +
                   " " + value;
    }
    if (!identity.text.empty()) details += (details.empty() ? "\"" : ", \"") + identity.text + "\"";
    return details.empty() ? text : text + " (" + details + ")";
}

} // namespace qvsim
