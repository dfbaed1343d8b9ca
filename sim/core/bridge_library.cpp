// The PCI bridge library's entry points over the simulated system.
#include "buffer_answer.h"
#include "driver_call.h"
#include "entry_tables.h"

#include <cstring>
#include <set>

namespace qvsim {
namespace {

using namespace qvpcibrd_api;
using F = DriverFunction;

// Both cases answer the same code: a fetch whose buffer is short, and a size query that finds
// entries. A size query of an empty list answers 0 instead, so callers must accept either status
// as a good size query.
constexpr ListAnswers kListAnswers{kPciBrdErrBufferTooSmall, kPciBrdErrBufferTooSmall};

// Runs body(call, opens) when session is open, with the session's bridge opens.
template <typename Body>
int32_t inSession(DriverFunction function, const CallArguments& arguments, uint32_t session,
                  Body body) noexcept
{
    return answerStatus(function, arguments, kPciBrdErrInternal, [&](DriverCall& call) -> int32_t {
        OpenCounts<uint32_t>* opens = call.openSession(call.system().bridgeSessions(), session);
        if (opens == nullptr) return kPciBrdErrInvalidSession;
        return body(call, *opens);
    });
}

// Runs body(call, bridge) for a known bridge of an open session. A handle that was never given
// out (0, say) breaks the contract; one whose bridge has gone since does not, and neither does the
// library's own "no bridge", which a caller may hand back after a lookup found nothing.
template <typename Body>
int32_t onBridge(DriverFunction function, const CallArguments& arguments, uint32_t session,
                 uint32_t handle, Body body) noexcept
{
    return inSession(
        function, arguments, session,
        [&](DriverCall& call, OpenCounts<uint32_t>& opens) -> int32_t {
            if (handle != kInvalidBridgeHandle && !call.system().issuedBridgeHandle(handle))
                call.breach("bridge handle " + hexText(handle) + " was never given out");
            Bridge* bridge = call.topology().findBridge(handle);
            if (bridge == nullptr) return kPciBrdErrInvalidBridge;
            return body(call, *bridge, opens);
        });
}

// Writes the first bridge matching, or answers not found leaving the output alone.
template <typename Match> int32_t lookUp(DriverCall& call, uint32_t* bridge, Match match)
{
    if (!call.requirePointer(bridge, "bridge")) return kPciBrdErrInvalidParam;
    for (const Bridge& candidate : call.topology().bridges) {
        if (match(candidate)) {
            *bridge = candidate.handle;
            return 0;
        }
    }
    return kPciBrdErrNotFound;
}

// Collects the handles of every matching bridge, in topology order. The result is a separate
// vector, so answerList can lengthen it for an armed fault without touching the topology. No match
// gives an empty vector, not an error.
template <typename Match> std::vector<uint32_t> bridgesWhere(DriverCall& call, Match match)
{
    std::vector<uint32_t> found;
    for (const Bridge& bridge : call.topology().bridges)
        if (match(bridge)) found.push_back(bridge.handle);
    return found;
}

int32_t openSession(uint32_t options, uint32_t* session) noexcept
{
    return answerStatus(F::QvPciBrd_OpenSession, callArguments(options), kPciBrdErrInternal,
                        [&](DriverCall& call) {
                            if (!call.requirePointer(session, "session"))
                                return kPciBrdErrInvalidParam;
                            if (options != 0) {
                                call.breach("options must be 0");
                                return kPciBrdErrInvalidParam;
                            }
                            *session = call.system().bridgeSessions().open();
                            return 0;
                        });
}

int32_t closeSession(uint32_t session) noexcept
{
    return answerStatus(F::QvPciBrd_CloseSession, callArguments(session), kPciBrdErrInternal,
                        [&](DriverCall& call) {
                            if (call.openSession(call.system().bridgeSessions(), session) ==
                                nullptr)
                                return kPciBrdErrInvalidSession;
                            call.breachIfSessionBusy(session);
                            call.system().bridgeSessions().close(session);
                            return 0;
                        });
}

int32_t findBridgesByPciIds(uint32_t session, uint32_t vendor, uint32_t device,
                            uint32_t subsystemVendor, uint32_t subsystem, uint32_t* bridges,
                            uint32_t* count) noexcept
{
    return inSession(
        F::QvPciBrd_FindBridgesByPciIds,
        callArguments(session, vendor, device, subsystemVendor, subsystem), session,
        [&](DriverCall& call, auto&) {
            if (!call.requirePointer(count, "count")) return kPciBrdErrInvalidParam;
            const std::array<uint32_t, 4> ids{vendor, device, subsystemVendor, subsystem};
            auto found = bridgesWhere(call, [&](const Bridge& b) { return b.ids == ids; });
            return answerList(call, std::move(found), bridges, count, kListAnswers,
                              kInvalidBridgeHandle);
        });
}

int32_t findBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device, uint8_t function,
                            uint32_t* bridge) noexcept
{
    // The address compared is the bridge's own bus, device and function. The bus behind it is what
    // findParentBridgeForBus looks at.
    return inSession(F::QvPciBrd_FindBridgeByAddress, callArguments(session, bus, device, function),
                     session, [&](DriverCall& call, auto&) {
                         return lookUp(call, bridge, [&](const Bridge& b) {
                             return b.bus == bus && b.device == device && b.function == function;
                         });
                     });
}

int32_t findBridgeBySlotPath(uint32_t session, const char* slotPath, uint32_t* bridge) noexcept
{
    return inSession(F::QvPciBrd_FindBridgeBySlotPath, callArguments(session).withText(slotPath),
                     session, [&](DriverCall& call, auto&) {
                         if (!call.requirePointer(slotPath, "slot path"))
                             return kPciBrdErrInvalidParam;
                         const std::optional<SlotPath> path = parseSlotPath(slotPath);
                         if (!path) return kPciBrdErrInvalidParam;
                         return lookUp(call, bridge,
                                       [&](const Bridge& b) { return b.path == *path; });
                     });
}

int32_t findParentBridgeForBus(uint32_t session, uint8_t bus, uint32_t* bridge) noexcept
{
    // Matches on secondaryBus, the bus behind the bridge, whereas getBusChildren matches on the
    // bus a bridge sits on. A bus that is no bridge's secondary bus, such as a root bus, answers
    // not found.
    return inSession(F::QvPciBrd_FindParentBridgeForBus, callArguments(session, bus), session,
                     [&](DriverCall& call, auto&) {
                         return lookUp(call, bridge,
                                       [&](const Bridge& b) { return b.secondaryBus == bus; });
                     });
}

int32_t getBridgeParent(uint32_t session, uint32_t handle, uint32_t* parent) noexcept
{
    // The parent is derived from the slot path and then searched for among the bridges; no link
    // between bridges is stored or followed.
    return onBridge(F::QvPciBrd_GetBridgeParent, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge& bridge, auto&) {
                        // A path without a parent gives an empty optional. The test of up in the
                        // match then rejects every candidate, so lookUp answers not found by its
                        // normal route and still refuses a null output first.
                        const std::optional<SlotPath> up = bridge.path.parent();
                        return lookUp(call, parent,
                                      [&](const Bridge& b) { return up && b.path == *up; });
                    });
}

int32_t getBridgeChildren(uint32_t session, uint32_t handle, uint32_t* bridges,
                          uint32_t* count) noexcept
{
    return onBridge(F::QvPciBrd_GetBridgeChildren, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge& bridge, auto&) {
                        if (!call.requirePointer(count, "count")) return kPciBrdErrInvalidParam;
                        const SlotPath parentPath = bridge.path;
                        auto found = bridgesWhere(
                            call, [&](const Bridge& b) { return b.path.parent() == parentPath; });
                        return answerList(call, std::move(found), bridges, count, kListAnswers,
                                          kInvalidBridgeHandle);
                    });
}

int32_t getBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges, uint32_t* count) noexcept
{
    return inSession(F::QvPciBrd_GetBusChildren, callArguments(session, bus), session,
                     [&](DriverCall& call, auto&) {
                         if (!call.requirePointer(count, "count")) return kPciBrdErrInvalidParam;
                         auto found =
                             bridgesWhere(call, [&](const Bridge& b) { return b.bus == bus; });
                         return answerList(call, std::move(found), bridges, count, kListAnswers,
                                           kInvalidBridgeHandle);
                     });
}

int32_t getRootBuses(uint32_t session, uint8_t* buses, uint32_t* count) noexcept
{
    return inSession(F::QvPciBrd_GetRootBuses, callArguments(session), session,
                     [&](DriverCall& call, auto&) {
                         if (!call.requirePointer(count, "count")) return kPciBrdErrInvalidParam;
                         std::set<uint8_t> roots;
                         for (const Bridge& bridge : call.topology().bridges)
                             roots.insert(bridge.path.root);
                         return answerList(call, std::vector<uint8_t>(roots.begin(), roots.end()),
                                           buses, count, kListAnswers, uint8_t{0xFF});
                     });
}

int32_t getBridgeAddress(uint32_t session, uint32_t handle, uint8_t* bus, uint8_t* device,
                         uint8_t* function) noexcept
{
    return onBridge(F::QvPciBrd_GetBridgeAddress, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge& bridge, auto&) {
                        if (!call.requirePointer(bus, "bus") ||
                            !call.requirePointer(device, "device") ||
                            !call.requirePointer(function, "function"))
                            return kPciBrdErrInvalidParam;
                        *bus = bridge.bus;
                        *device = bridge.device;
                        *function = bridge.function;
                        return 0;
                    });
}

int32_t getBridgeSlotPath(uint32_t session, uint32_t handle, char* text, uint32_t* size) noexcept
{
    return onBridge(F::QvPciBrd_GetBridgeSlotPath, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge& bridge, auto&) {
                        if (!call.requirePointer(size, "size")) return kPciBrdErrInvalidParam;
                        return answerSizedText(call, bridge.path.text(), text, size,
                                               kPciBrdErrBufferTooSmall);
                    });
}

int32_t getBridgeIds(uint32_t session, uint32_t handle, uint32_t* vendor, uint32_t* device,
                     uint32_t* subsystemVendor, uint32_t* subsystem) noexcept
{
    return onBridge(F::QvPciBrd_GetBridgeIds, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge& bridge, auto&) {
                        if (!call.requirePointer(vendor, "vendor") ||
                            !call.requirePointer(device, "device") ||
                            !call.requirePointer(subsystemVendor, "subsystem vendor") ||
                            !call.requirePointer(subsystem, "subsystem"))
                            return kPciBrdErrInvalidParam;
                        *vendor = bridge.ids[0];
                        *device = bridge.ids[1];
                        *subsystemVendor = bridge.ids[2];
                        *subsystem = bridge.ids[3];
                        return 0;
                    });
}

// The value is kept in the bridge, not in the session, so one session reads what another has set,
// and closing the session does not undo it.
int32_t setAttributeU32(uint32_t session, uint32_t handle, uint32_t attribute,
                        uint32_t value) noexcept
{
    return onBridge(F::QvPciBrd_SetAttributeU32, callArguments(session, handle, attribute, value),
                    session, handle, [&](DriverCall&, Bridge& bridge, auto&) {
                        // An attribute not present yet is created and a present one replaced; no
                        // attribute number or value is refused.
                        bridge.attributes[attribute] = value;
                        return 0;
                    });
}

int32_t getAttributeU32(uint32_t session, uint32_t handle, uint32_t attribute,
                        uint32_t* value) noexcept
{
    return onBridge(F::QvPciBrd_GetAttributeU32, callArguments(session, handle, attribute), session,
                    handle, [&](DriverCall& call, Bridge& bridge, auto&) {
                        if (!call.requirePointer(value, "value")) return kPciBrdErrInvalidParam;
                        const auto found = bridge.attributes.find(attribute);
                        if (found == bridge.attributes.end()) return kPciBrdErrNotFound;
                        *value = found->second;
                        return 0;
                    });
}

// Opens are counted for each session and handle, and opening a bridge again is allowed. Each
// successful open needs its own closeBridge.
int32_t openBridge(uint32_t session, uint32_t handle) noexcept
{
    return onBridge(F::QvPciBrd_OpenBridge, callArguments(session, handle), session, handle,
                    [&](DriverCall&, Bridge&, OpenCounts<uint32_t>& opens) {
                        // A handle without an entry starts from 0, so the first open makes it 1.
                        ++opens[handle];
                        return 0;
                    });
}

int32_t closeBridge(uint32_t session, uint32_t handle) noexcept
{
    return onBridge(F::QvPciBrd_CloseBridge, callArguments(session, handle), session, handle,
                    [&](DriverCall& call, Bridge&, OpenCounts<uint32_t>& opens) {
                        const auto open = opens.find(handle);
                        if (open == opens.end()) {
                            call.breach("bridge " + hexText(handle) +
                                        " is not open in the session");
                            return kPciBrdErrBridgeNotOpen;
                        }
                        if (--open->second == 0) opens.erase(open);
                        return 0;
                    });
}

// The simulated bridges have no EEPROM: a known bridge accepts the update, nothing changes and the
// data pointer is not read.
int32_t eepromUpdate(uint32_t session, uint32_t handle, uint16_t wordA, uint16_t wordB,
                     uint32_t valueA, uint32_t valueB, uint32_t, void*) noexcept
{
    // The record keeps six arguments: the last value is left out.
    return onBridge(F::QvPciBrd_EepromUpdate,
                    callArguments(session, handle, wordA, wordB, valueA, valueB), session, handle,
                    [&](DriverCall&, Bridge&, auto&) { return 0; });
}

// The entries are filled by position, so their order must be that of the struct's fields. The
// compiler catches only swaps of differing signatures: openBridge and closeBridge have the same
// one and could trade places unnoticed.
constexpr QvKylSimBridgeEntries kEntries{
    openSession,          closeSession,           findBridgesByPciIds, findBridgeByAddress,
    findBridgeBySlotPath, findParentBridgeForBus, getBridgeParent,     getBridgeChildren,
    getBusChildren,       getRootBuses,           getBridgeAddress,    getBridgeSlotPath,
    getBridgeIds,         setAttributeU32,        getAttributeU32,     openBridge,
    closeBridge,          eepromUpdate,
};

} // namespace
} // namespace qvsim

// The table has static storage, so the pointer stays valid for the life of the program and the
// caller must not free it.
const QvKylSimBridgeEntries* qvkylsim_bridgeEntries(void)
{
    return &qvsim::kEntries;
}
