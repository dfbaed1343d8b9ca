// The exported functions of the four driver libraries, by which the control interface counts,
// records and holds calls and injects statuses and faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace qvsim {

// Which misbehaviour a function can show (bits of DriverFunctionInfo::faults).
inline constexpr uint32_t kFaultsNone = 0;
inline constexpr uint32_t kFaultTextBit = 1u << 1;  // text without NUL
inline constexpr uint32_t kFaultGrowsBit = 1u << 2; // size grows between the two calls
inline constexpr uint32_t kFaultCountBit = 1u << 3; // count larger than the buffer
inline constexpr uint32_t kFaultsOfLists = kFaultGrowsBit | kFaultCountBit;
inline constexpr uint32_t kFaultsOfSizedTexts = kFaultTextBit | kFaultGrowsBit | kFaultCountBit;

// How a function answers: with a status, with its result and a status in the caller's record (the
// chassis query library), or not at all.
enum class Answer : uint8_t { Status, Record, Nothing };

// X(name, answer, arguments, faults): arguments is how many integer arguments the function has
// (the session included, pointers and status records left out), as the call records show them
// and argument matches name them; a function with more keeps its first QVKYLSIM_MAX_ARGUMENTS.
#define QVSIM_DRIVER_FUNCTIONS(X)                                                                  \
    X(kylManager_initialize, Answer::Status, 1, kFaultsNone)                                       \
    X(kylManager_finalize, Answer::Status, 1, kFaultsNone)                                         \
    X(kylManager_waitForNotification, Answer::Status, 2, kFaultsNone)                              \
    X(kylManager_getDeviceHandle, Answer::Status, 4, kFaultsNone)                                  \
    X(kylManager_getDeviceHandles, Answer::Status, 1, kFaultsOfLists)                              \
    X(kylManager_getDeviceAttributeI32, Answer::Status, 3, kFaultsNone)                            \
    X(kylManager_getDeviceAttributeUTF8, Answer::Status, 3, kFaultTextBit)                         \
    X(QvPciBrd_OpenSession, Answer::Status, 1, kFaultsNone)                                        \
    X(QvPciBrd_CloseSession, Answer::Status, 1, kFaultsNone)                                       \
    X(QvPciBrd_FindBridgesByPciIds, Answer::Status, 5, kFaultsOfLists)                             \
    X(QvPciBrd_FindBridgeByAddress, Answer::Status, 4, kFaultsNone)                                \
    X(QvPciBrd_FindBridgeBySlotPath, Answer::Status, 1, kFaultsNone)                               \
    X(QvPciBrd_FindParentBridgeForBus, Answer::Status, 2, kFaultsNone)                             \
    X(QvPciBrd_GetBridgeParent, Answer::Status, 2, kFaultsNone)                                    \
    X(QvPciBrd_GetBridgeChildren, Answer::Status, 2, kFaultsOfLists)                               \
    X(QvPciBrd_GetBusChildren, Answer::Status, 2, kFaultsOfLists)                                  \
    X(QvPciBrd_GetRootBuses, Answer::Status, 1, kFaultsOfLists)                                    \
    X(QvPciBrd_GetBridgeAddress, Answer::Status, 2, kFaultsNone)                                   \
    X(QvPciBrd_GetBridgeSlotPath, Answer::Status, 2, kFaultsOfSizedTexts)                          \
    X(QvPciBrd_GetBridgeIds, Answer::Status, 2, kFaultsNone)                                       \
    X(QvPciBrd_SetAttributeU32, Answer::Status, 4, kFaultsNone)                                    \
    X(QvPciBrd_GetAttributeU32, Answer::Status, 3, kFaultsNone)                                    \
    X(QvPciBrd_OpenBridge, Answer::Status, 2, kFaultsNone)                                         \
    X(QvPciBrd_CloseBridge, Answer::Status, 2, kFaultsNone)                                        \
    X(QvPciBrd_EepromUpdate, Answer::Status, 6, kFaultsNone)                                       \
    X(CabledPcie_OpenSession, Answer::Status, 0, kFaultsNone)                                      \
    X(CabledPcie_CloseSession, Answer::Status, 1, kFaultsNone)                                     \
    X(CabledPcie_GetDevices, Answer::Status, 1, kFaultsOfLists)                                    \
    X(CabledPcie_OpenDeviceByPciLocation, Answer::Status, 4, kFaultsNone)                          \
    X(CabledPcie_OpenDeviceByDeviceIdentifier, Answer::Status, 2, kFaultsNone)                     \
    X(CabledPcie_CloseDevice, Answer::Status, 2, kFaultsNone)                                      \
    X(CabledPcie_LoadFirmwareImage, Answer::Status, 5, kFaultsNone)                                \
    X(CabledPcie_ApplyFirmware, Answer::Status, 3, kFaultsNone)                                    \
    X(CabledPcie_GetAttributeUTF8, Answer::Status, 3, kFaultsOfSizedTexts)                         \
    X(CabledPcie_GetAttributeU32, Answer::Status, 3, kFaultsNone)                                  \
    X(CabledPcie_SetAttributeUTF8, Answer::Status, 4, kFaultsNone)                                 \
    X(CabledPcie_SetAttributeU32, Answer::Status, 4, kFaultsNone)                                  \
    X(qvqpxi_openPXISession, Answer::Record, 1, kFaultsNone)                                       \
    X(qvqpxi_openChassisByNumber, Answer::Record, 2, kFaultsNone)                                  \
    X(qvqpxi_openSlotByNumber, Answer::Record, 2, kFaultsNone)                                     \
    X(qvqpxi_openDeviceByAddr, Answer::Record, 2, kFaultsNone)                                     \
    X(qvqpxi_openContainingItem, Answer::Record, 2, kFaultsNone)                                   \
    X(qvqpxi_getU32Attribute, Answer::Record, 2, kFaultsNone)                                      \
    X(qvqpxi_getStringAttribute, Answer::Record, 2, kFaultsNone)                                   \
    X(qvqpxi_getItemContainer, Answer::Record, 2, kFaultsNone)                                     \
    X(qvqpxi_duplicateItemContainer, Answer::Record, 1, kFaultsNone)                               \
    X(qvqpxi_ItemIterator_begin, Answer::Record, 1, kFaultsNone)                                   \
    X(qvqpxi_ItemIterator_nextItem, Answer::Record, 1, kFaultsNone)                                \
    X(qvqpxi_ItemIterator_end, Answer::Record, 1, kFaultsNone)                                     \
    X(qvqpxi_destroyItemContainer, Answer::Nothing, 1, kFaultsNone)                                \
    X(qvqpxi_duplicate, Answer::Record, 1, kFaultsNone)                                            \
    X(qvqpxi_close, Answer::Nothing, 1, kFaultsNone)                                               \
    X(qvqpxi_waitForSessionInvalidation, Answer::Record, 2, kFaultsNone)                           \
    X(qvqpxi_cancelWaitForInvalidation, Answer::Nothing, 1, kFaultsNone)

enum class DriverFunction : uint32_t {
#define QVSIM_DRIVER_FUNCTION_ENUMERATOR(name, answer, arguments, faults) name,
    QVSIM_DRIVER_FUNCTIONS(QVSIM_DRIVER_FUNCTION_ENUMERATOR)
#undef QVSIM_DRIVER_FUNCTION_ENUMERATOR
};

struct DriverFunctionInfo {
    const char* name;
    Answer answer;      // Nothing: no result an injected status could replace
    uint32_t arguments; // integer arguments a call records
    uint32_t faults;    // kFault...Bit of the misbehaviour it can show
};

inline constexpr DriverFunctionInfo kDriverFunctions[] = {
#define QVSIM_DRIVER_FUNCTION_INFO(name, answer, arguments, faults)                                \
    {#name, answer, arguments, faults},
    QVSIM_DRIVER_FUNCTIONS(QVSIM_DRIVER_FUNCTION_INFO)
#undef QVSIM_DRIVER_FUNCTION_INFO
};

inline constexpr std::size_t kDriverFunctionCount = std::size(kDriverFunctions);

constexpr const DriverFunctionInfo& infoOf(DriverFunction function)
{
    return kDriverFunctions[static_cast<std::size_t>(function)];
}

// The function exported under name, if any.
std::optional<DriverFunction> driverFunctionNamed(std::string_view name) noexcept;

enum class DriverLibrary : uint8_t { linkManager, bridge, cabledPcie, chassisQuery };

constexpr DriverLibrary libraryOf(DriverFunction function)
{
    const std::string_view name = infoOf(function).name;
    if (name.starts_with("kylManager_")) return DriverLibrary::linkManager;
    if (name.starts_with("QvPciBrd_")) return DriverLibrary::bridge;
    if (name.starts_with("CabledPcie_")) return DriverLibrary::cabledPcie;
    return DriverLibrary::chassisQuery;
}

// Whether the function's first argument is the session it works in (the handle it works on, in
// the chassis query library): every function but the one that opens a session.
constexpr bool worksInSession(DriverFunction function)
{
    return function != DriverFunction::kylManager_initialize &&
           function != DriverFunction::QvPciBrd_OpenSession &&
           function != DriverFunction::CabledPcie_OpenSession &&
           function != DriverFunction::qvqpxi_openPXISession;
}

} // namespace qvsim
