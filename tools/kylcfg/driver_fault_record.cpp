#include "driver_fault_record.h"

#include "platform/system.h"

#include <qvkylsim/control.h>

#include <cstdio>

namespace kylcfg {

namespace {

// The driver calls the expert makes while it lists its items, and what their recorded integer
// arguments mean.
enum class eArguments { deviceAttribute, deviceList, pciLocation };

struct tRecordedFunction {
    const char* name;
    const char* library;
    eArguments arguments;
};

constexpr tRecordedFunction kListingCalls[] = {
    {"kylManager_getDeviceHandles", "the link manager", eArguments::deviceList},
    {"kylManager_getDeviceAttributeI32", "the link manager", eArguments::deviceAttribute},
    {"kylManager_getDeviceAttributeUTF8", "the link manager", eArguments::deviceAttribute},
    {"CabledPcie_OpenDeviceByPciLocation", "the cabled-PCIe driver", eArguments::pciLocation},
};

std::string aboutWhat(const tRecordedFunction& function, const QvKylSimCallRecord& call)
{
    char text[96] = "";
    switch (function.arguments) {
    case eArguments::deviceList:
        return "the list of devices";
    case eArguments::deviceAttribute:
        std::snprintf(text, sizeof text, "device %llu, attribute 0x%llX",
                      static_cast<unsigned long long>(call.argument[1]),
                      static_cast<unsigned long long>(call.argument[2]));
        break;
    case eArguments::pciLocation:
        std::snprintf(text, sizeof text, "the card at PCI location %02llx:%02llx.%llx",
                      static_cast<unsigned long long>(call.argument[1]),
                      static_cast<unsigned long long>(call.argument[2]),
                      static_cast<unsigned long long>(call.argument[3]));
        break;
    }
    return text;
}

} // namespace

std::optional<std::string> lastDriverFault()
{
    using tCount = decltype(&qvkylsim_getRecentCallCount);
    using tRecord = decltype(&qvkylsim_getRecentCall);
    const std::string simulation = platform::libraryFileName("qvkylsim");
    const auto count = reinterpret_cast<tCount>(
        platform::loadedLibrarySymbol(simulation, "qvkylsim_getRecentCallCount"));
    const auto record = reinterpret_cast<tRecord>(
        platform::loadedLibrarySymbol(simulation, "qvkylsim_getRecentCall"));
    if (count == nullptr || record == nullptr) return std::nullopt;
    const tRecordedFunction* latest = nullptr;
    QvKylSimCallRecord latestCall{};
    for (const tRecordedFunction& function : kListingCalls) {
        uint32_t calls = 0;
        if (count(function.name, &calls) != QVKYLSIM_OK) continue;
        for (uint32_t i = 0; i < calls; ++i) {
            QvKylSimCallRecord call{};
            if (record(function.name, i, &call) != QVKYLSIM_OK || call.status >= 0) continue;
            if (latest == nullptr || call.sequence > latestCall.sequence) {
                latest = &function;
                latestCall = call;
            }
        }
    }
    if (latest == nullptr) return std::nullopt;
    return std::string(latest->library) + "'s " + latest->name + " answered " +
           std::to_string(latestCall.status) + " for " + aboutWhat(*latest, latestCall) +
           " (the simulated system's record)";
}

} // namespace kylcfg
