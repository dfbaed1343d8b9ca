// The exported functions of the four driver libraries, by which the control interface counts
// calls and injects statuses and faults.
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

// X(name, answers, faults): answers is false for the functions that return nothing.
#define QVSIM_DRIVER_FUNCTIONS(X)                                                                  \
    X(kylManager_initialize, true, kFaultsNone)                                                    \
    X(kylManager_finalize, true, kFaultsNone)                                                      \
    X(kylManager_waitForNotification, true, kFaultsNone)                                           \
    X(kylManager_getDeviceHandle, true, kFaultsNone)                                               \
    X(kylManager_getDeviceHandles, true, kFaultsOfLists)                                           \
    X(kylManager_getDeviceAttributeI32, true, kFaultsNone)                                         \
    X(kylManager_getDeviceAttributeUTF8, true, kFaultTextBit)                                      \
    X(QvPciBrd_OpenSession, true, kFaultsNone)                                                     \
    X(QvPciBrd_CloseSession, true, kFaultsNone)                                                    \
    X(QvPciBrd_FindBridgesByPciIds, true, kFaultsOfLists)                                          \
    X(QvPciBrd_FindBridgeByAddress, true, kFaultsNone)                                             \
    X(QvPciBrd_FindBridgeBySlotPath, true, kFaultsNone)                                            \
    X(QvPciBrd_FindParentBridgeForBus, true, kFaultsNone)                                          \
    X(QvPciBrd_GetBridgeParent, true, kFaultsNone)                                                 \
    X(QvPciBrd_GetBridgeChildren, true, kFaultsOfLists)                                            \
    X(QvPciBrd_GetBusChildren, true, kFaultsOfLists)                                               \
    X(QvPciBrd_GetRootBuses, true, kFaultsOfLists)                                                 \
    X(QvPciBrd_GetBridgeAddress, true, kFaultsNone)                                                \
    X(QvPciBrd_GetBridgeSlotPath, true, kFaultsOfSizedTexts)                                       \
    X(QvPciBrd_GetBridgeIds, true, kFaultsNone)                                                    \
    X(QvPciBrd_SetAttributeU32, true, kFaultsNone)                                                 \
    X(QvPciBrd_GetAttributeU32, true, kFaultsNone)                                                 \
    X(QvPciBrd_OpenBridge, true, kFaultsNone)                                                      \
    X(QvPciBrd_CloseBridge, true, kFaultsNone)                                                     \
    X(QvPciBrd_EepromUpdate, true, kFaultsNone)                                                    \
    X(CabledPcie_OpenSession, true, kFaultsNone)                                                   \
    X(CabledPcie_CloseSession, true, kFaultsNone)                                                  \
    X(CabledPcie_GetDevices, true, kFaultsOfLists)                                                 \
    X(CabledPcie_OpenDeviceByPciLocation, true, kFaultsNone)                                       \
    X(CabledPcie_OpenDeviceByDeviceIdentifier, true, kFaultsNone)                                  \
    X(CabledPcie_CloseDevice, true, kFaultsNone)                                                   \
    X(CabledPcie_LoadFirmwareImage, true, kFaultsNone)                                             \
    X(CabledPcie_ApplyFirmware, true, kFaultsNone)                                                 \
    X(CabledPcie_GetAttributeUTF8, true, kFaultsOfSizedTexts)                                      \
    X(CabledPcie_GetAttributeU32, true, kFaultsNone)                                               \
    X(CabledPcie_SetAttributeUTF8, true, kFaultsNone)                                              \
    X(CabledPcie_SetAttributeU32, true, kFaultsNone)                                               \
    X(qvqpxi_openPXISession, true, kFaultsNone)                                                    \
    X(qvqpxi_openChassisByNumber, true, kFaultsNone)                                               \
    X(qvqpxi_openSlotByNumber, true, kFaultsNone)                                                  \
    X(qvqpxi_openDeviceByAddr, true, kFaultsNone)                                                  \
    X(qvqpxi_openContainingItem, true, kFaultsNone)                                                \
    X(qvqpxi_getU32Attribute, true, kFaultsNone)                                                   \
    X(qvqpxi_getStringAttribute, true, kFaultsNone)                                                \
    X(qvqpxi_getItemContainer, true, kFaultsNone)                                                  \
    X(qvqpxi_duplicateItemContainer, true, kFaultsNone)                                            \
    X(qvqpxi_ItemIterator_begin, true, kFaultsNone)                                                \
    X(qvqpxi_ItemIterator_nextItem, true, kFaultsNone)                                             \
    X(qvqpxi_ItemIterator_end, true, kFaultsNone)                                                  \
    X(qvqpxi_destroyItemContainer, false, kFaultsNone)                                             \
    X(qvqpxi_duplicate, true, kFaultsNone)                                                         \
    X(qvqpxi_close, false, kFaultsNone)                                                            \
    X(qvqpxi_waitForSessionInvalidation, true, kFaultsNone)                                        \
    X(qvqpxi_cancelWaitForInvalidation, false, kFaultsNone)

enum class DriverFunction : uint32_t {
#define QVSIM_DRIVER_FUNCTION_ENUMERATOR(name, answers, faults) name,
    QVSIM_DRIVER_FUNCTIONS(QVSIM_DRIVER_FUNCTION_ENUMERATOR)
#undef QVSIM_DRIVER_FUNCTION_ENUMERATOR
};

struct DriverFunctionInfo {
    const char* name;
    bool answers;    // whether it returns a result an injected status can replace
    uint32_t faults; // kFault...Bit of the misbehaviour it can show
};

inline constexpr DriverFunctionInfo kDriverFunctions[] = {
#define QVSIM_DRIVER_FUNCTION_INFO(name, answers, faults) {#name, answers, faults},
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

} // namespace qvsim
