// The chassis query library's entry points over the simulated system.
#include "driver_call.h"
#include "entry_tables.h"
#include "known_attributes.h"

#include <chrono>

namespace qvsim {
namespace {

using namespace qvqpxi_api;
using F = DriverFunction;
using SessionRef = std::shared_ptr<ChassisSession>;

ChassisItem chassisItem(uint32_t number)
{
    return ChassisItem{kQpxiKindChassis, number, 0, 0, {}};
}
ChassisItem slotItem(uint32_t chassis, uint32_t slot)
{
    return ChassisItem{kQpxiKindSlot, chassis, slot, 0, {}};
}
ChassisItem bridgeItem(uint32_t chassis, uint32_t bridge)
{
    return ChassisItem{kQpxiKindTriggerBridge, chassis, bridge, 0, {}};
}
ChassisItem deviceItem(uint32_t device)
{
    // Chassis and number stay 0 on purpose: a device's place is read from the topology at each
    // use, through placedDevice, so code that handles items of any kind must not take item.chassis
    // as a device's chassis.
    return ChassisItem{kQpxiKindDevice, 0, 0, device, {}};
}

// The link device an item stands for, while it still sits in a chassis.
LinkDevice* placedDevice(DriverCall& call, const ChassisItem& item)
{
    // The item keeps only the link handle, so the device is looked up afresh on each call. A
    // device whose chassis is unset counts as gone, just like one that is no longer in the
    // topology.
    LinkDevice* device = call.topology().findDevice(item.device);
    return device != nullptr && device->chassis ? device : nullptr;
}

// A handle that is not open, or open as something other than the call wants, breaks the
// contract, unless a reset forgot it. wanted says what the call wants ("session", "item", ...).
void breachOnHandle(DriverCall& call, uintptr_t handle, const char* wanted)
{
    const std::string named = "handle " + hexText(handle);
    switch (call.system().chassisHandles().stateOf(handle)) {
    // The callers come here after a typed find or remove has failed, so a handle that is open must
    // hold another kind of object. A session handle given where an item is wanted is reported as
    // "is no item".
    case HandleState::open:
        call.breach(named + " is no " + wanted);
        break;
    case HandleState::closed:
        call.breach(named + " was closed");
        break;
    case HandleState::neverIssued:
        call.breach(named + " was never given out");
        break;
    // No breach is recorded, but the query still fails: sessionOf, liveItem and containerOf answer
    // null whatever the state was, and the status gets kQpxiErrInvalidHandle.
    case HandleState::forgotten:
        break;
    }
}

// The session behind a handle, or null (a breach, as breachOnHandle says).
const SessionRef* sessionOf(DriverCall& call, uintptr_t handle)
{
    // The pointer leads to the shared_ptr inside the handle map, so it is good only while the
    // handle stays open. Code that gives up the lock must copy the shared_ptr first, as
    // waitForSessionInvalidation does.
    const SessionRef* session = call.system().chassisHandles().find<SessionRef>(handle);
    if (session == nullptr) breachOnHandle(call, handle, "session");
    return session;
}

// Whether what the item stands for is still there.
bool exists(DriverCall& call, const ChassisItem& item)
{
    // Devices are settled before the chassis lookup because their items carry chassis 0. The other
    // kinds fall with their chassis: once it is gone, its slots and trigger bridges are gone too.
    if (item.kind == kQpxiKindDevice) return placedDevice(call, item) != nullptr;
    const Chassis* chassis = call.topology().findChassis(item.chassis);
    if (chassis == nullptr) return false;
    // Slots and bridges count from 1. With a slotCount of 18, numbers 1 to 18 exist, while 0 and
    // 19 do not.
    if (item.kind == kQpxiKindSlot) return item.number >= 1 && item.number <= chassis->slotCount;
    if (item.kind == kQpxiKindTriggerBridge)
        return item.number >= 1 && item.number <= chassis->triggerBridgeCount;
    return true;
}

// The item behind a handle, when the handle is an item's and the item still exists.
ChassisItem* liveItem(DriverCall& call, uintptr_t handle, QueryFailure& failure)
{
    // Two failures are kept apart. A bad handle is the program's mistake, so it is a breach and
    // gives kQpxiErrInvalidHandle. An item whose chassis or device has left the topology gives
    // kQpxiErrNotFound without a breach, since the program could not prevent that. Callers rely on
    // the second test: they dereference what findChassis and placedDevice answer without looking
    // for null.
    ChassisItem* item = call.system().chassisHandles().find<ChassisItem>(handle);
    if (item == nullptr) {
        breachOnHandle(call, handle, "item");
        QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "no open item has this handle");
        return nullptr;
    }
    if (!exists(call, *item)) {
        QVSIM_QUERY_FAIL(failure, kQpxiErrNotFound, "the item is no longer part of the system");
        return nullptr;
    }
    return item;
}

uintptr_t issue(DriverCall& call, ChassisObject object)
{
    return call.system().chassisHandles().add(std::move(object));
}

uintptr_t openPXISession(uint32_t options, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_openPXISession, callArguments(options), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            if (options != 0) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam, "options must be 0");
                return 0;
            }
            // The session starts with a handle count of 0 and add raises it to 1. Each duplicate
            // adds one more, and the session is marked closed when remove brings the count back to
            // 0.
            return issue(call, std::make_shared<ChassisSession>());
        });
}

uintptr_t openChassisByNumber(uintptr_t session, uint32_t number, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_openChassisByNumber, callArguments(session, number), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            // The session only has to be open; an invalidated or cancelled one still serves. The
            // new item keeps no link to it, so closing the session later leaves the chassis handle
            // open, to be closed on its own.
            if (sessionOf(call, session) == nullptr) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "no open session has this handle");
                return 0;
            }
            if (call.topology().findChassis(number) == nullptr) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrNotFound, "no chassis has this number");
                return 0;
            }
            return issue(call, chassisItem(number));
        });
}

uintptr_t openSlotByNumber(uintptr_t chassis, uint32_t number, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_openSlotByNumber, callArguments(chassis, number), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            const ChassisItem* item = liveItem(call, chassis, failure);
            if (item == nullptr) return 0;
            // A slot or device handle gets through liveItem, which accepts items of every kind, so
            // the breach for the wrong kind has to be recorded here.
            if (item->kind != kQpxiKindChassis) {
                call.breach("handle " + hexText(chassis) + " is no chassis");
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "the handle is no chassis");
                return 0;
            }
            // The item is built first and then put to exists, which keeps the range rule in one
            // place. Number 0 and numbers above slotCount end as kQpxiErrNotFound, and no handle
            // is issued for them.
            const ChassisItem slot = slotItem(item->chassis, number);
            if (!exists(call, slot)) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrNotFound,
                                 "the chassis has no slot with this number");
                return 0;
            }
            return issue(call, slot);
        });
}

uintptr_t openDeviceByAddr(uintptr_t session, uint64_t address, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_openDeviceByAddr, callArguments(session, address), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            if (sessionOf(call, session) == nullptr) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "no open session has this handle");
                return 0;
            }
            // The bus takes bits 16 to 23, the device bits 8 to 15 and the function bits 0 to 7,
            // so 0x061105 is bus 6, device 17, function 5. Higher bits are refused, not masked
            // off, because 0x1061105 would otherwise find the device at 0x061105.
            if ((address >> 24) != 0) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam,
                                 "an address holds bus, device and function in its low 24 bits");
                return 0;
            }
            // An attribute that is missing or is no int32_t reads as -1. The parts of the address
            // are masked to 0 to 255, so such a device can never match by accident.
            const auto attribute = [](const LinkDevice& device, uint32_t id) {
                const auto found = device.attributes.find(id);
                const int32_t* value = found == device.attributes.end()
                                           ? nullptr
                                           : std::get_if<int32_t>(&found->second);
                return value ? static_cast<int64_t>(*value) : int64_t{-1};
            };
            // Devices outside a chassis are passed over, since liveItem would reject an item for
            // one on its first use. The first match wins, and the item records the link handle
            // rather than the address.
            for (const LinkDevice& device : call.topology().devices) {
                if (device.chassis &&
                    attribute(device, kLinkAttrPciBus) ==
                        static_cast<int64_t>((address >> 16) & 0xFF) &&
                    attribute(device, kLinkAttrPciDevice) ==
                        static_cast<int64_t>((address >> 8) & 0xFF) &&
                    attribute(device, kLinkAttrPciFunction) == static_cast<int64_t>(address & 0xFF))
                    return issue(call, deviceItem(device.handle));
            }
            QVSIM_QUERY_FAIL(failure, kQpxiErrNotFound, "no device in a chassis has this address");
            return 0;
        });
}

uintptr_t openContainingItem(uintptr_t handle, uint32_t kind, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_openContainingItem, callArguments(handle, kind), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            const ChassisItem* item = liveItem(call, handle, failure);
            if (item == nullptr) return 0;
            uint32_t chassis = item->chassis;
            std::optional<uint32_t> slot;
            // A device item has no chassis number of its own, so both places come from the link
            // device. For the other kinds slot stays empty and is not looked at.
            if (item->kind == kQpxiKindDevice) {
                const LinkDevice* device = placedDevice(call, *item);
                chassis = *device->chassis;
                slot = device->slot;
            }
            // Slots, bridges and devices have a containing chassis, and only devices have a
            // containing slot. Asking a chassis for its chassis, or a slot for its slot, falls
            // through to kQpxiErrInvalidParam.
            if (kind == kQpxiContainingChassis && item->kind != kQpxiKindChassis)
                return issue(call, chassisItem(chassis));
            if (kind == kQpxiContainingSlot && item->kind == kQpxiKindDevice) {
                // A device can sit in a chassis without a slot. The question was a proper one, so
                // the answer is kQpxiErrNotFound and not kQpxiErrInvalidParam.
                if (!slot) {
                    QVSIM_QUERY_FAIL(failure, kQpxiErrNotFound, "the device sits in no slot");
                    return 0;
                }
                return issue(call, slotItem(chassis, *slot));
            }
            QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam, "no item of this kind holds the item");
            return 0;
        });
}

uint32_t getU32Attribute(uintptr_t handle, uint32_t attribute, qverr::Status* status) noexcept
{
    return answerQuery<uint32_t>(
        F::qvqpxi_getU32Attribute, callArguments(handle, attribute), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uint32_t {
            // This uses find and not sessionOf, because a miss is no breach yet: the handle may be
            // an item's. If it is neither, liveItem records the breach.
            if (call.system().chassisHandles().find<SessionRef>(handle) != nullptr) {
                if (attribute == kQpxiAttrItemKind) return kQpxiKindSession;
                if (attribute == kQpxiAttrChassisCount)
                    return static_cast<uint32_t>(call.topology().chassis.size());
                QVSIM_QUERY_FAIL(failure, kQpxiErrAttributeUnavailable,
                                 "a session has no such attribute");
                return 0;
            }
            const ChassisItem* item = liveItem(call, handle, failure);
            if (item == nullptr) return 0;
            if (attribute == kQpxiAttrItemKind) return item->kind;
            // A chassis item keeps its number in chassis, slots and bridges keep theirs in number.
            // Devices have none, so for them the request ends as kQpxiErrAttributeUnavailable.
            if (attribute == kQpxiAttrNumber && item->kind != kQpxiKindDevice)
                return item->kind == kQpxiKindChassis ? item->chassis : item->number;
            if (attribute == kQpxiAttrSlotCount && item->kind == kQpxiKindChassis)
                return call.topology().findChassis(item->chassis)->slotCount;
            if (item->kind == kQpxiKindDevice && attribute >= kQpxiAttrPciBus &&
                attribute <= kQpxiAttrPciFunction) {
                // The index is the distance from kQpxiAttrPciBus, so bus gives 0, device 1 and
                // function 2. The table holds only while those three constants follow each other
                // in that order without a gap.
                static constexpr uint32_t kLinkAttribute[] = {kLinkAttrPciBus, kLinkAttrPciDevice,
                                                              kLinkAttrPciFunction};
                const LinkDevice* device = placedDevice(call, *item);
                const auto found =
                    device->attributes.find(kLinkAttribute[attribute - kQpxiAttrPciBus]);
                // A device that lacks the attribute, or holds it as another type, leaves the block
                // without an answer and gets the same failure as an unknown attribute.
                if (found != device->attributes.end())
                    if (const int32_t* value = std::get_if<int32_t>(&found->second))
                        return static_cast<uint32_t>(*value);
            }
            QVSIM_QUERY_FAIL(failure, kQpxiErrAttributeUnavailable,
                             "the item has no such number attribute");
            return 0;
        });
}

uintptr_t getStringAttribute(uintptr_t handle, uint32_t attribute, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_getStringAttribute, callArguments(handle, attribute), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            if (call.system().chassisHandles().find<SessionRef>(handle) != nullptr) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrAttributeUnavailable, "a session has no texts");
                return 0;
            }
            ChassisItem* item = liveItem(call, handle, failure);
            if (item == nullptr) return 0;
            if (attribute != kQpxiAttrText) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrAttributeUnavailable,
                                 "the item has no such text attribute");
                return 0;
            }
            switch (item->kind) {
            case kQpxiKindChassis:
                // The text is copied into the item because the caller gets a bare pointer: the
                // copy outlasts a later change of the topology, which the chassis's own string
                // might not.
                item->text = call.topology().findChassis(item->chassis)->text;
                break;
            case kQpxiKindSlot:
                item->text = "Slot " + std::to_string(item->number);
                break;
            case kQpxiKindTriggerBridge:
                item->text = "Trigger bridge " + std::to_string(item->number);
                break;
            default: {
                const std::string* name = placedDevice(call, *item)->name();
                if (name == nullptr) {
                    QVSIM_QUERY_FAIL(failure, kQpxiErrAttributeUnavailable,
                                     "the device has no name");
                    return 0;
                }
                item->text = *name;
            }
            }
            // The caller borrows this pointer. It stays good until the next successful text query
            // on the same handle, which writes the same string, or until the handle is closed or a
            // reset drops it. Issuing other handles does not disturb it, since a std::map leaves
            // its elements in place.
            return reinterpret_cast<uintptr_t>(item->text.c_str());
        });
}

uintptr_t getItemContainer(uintptr_t handle, uint32_t kind, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_getItemContainer, callArguments(handle, kind), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            ChassisContainer container;
            if (call.system().chassisHandles().find<SessionRef>(handle) != nullptr) {
                if (kind != kQpxiContainerChassis) {
                    QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam,
                                     "a session holds only chassis (kind 0)");
                    return 0;
                }
                // The list is fixed at this moment. A chassis added later does not appear in the
                // container, and one removed later stays in it but fails with kQpxiErrNotFound
                // when its opened item is used.
                for (const Chassis& chassis : call.topology().chassis)
                    container.items.push_back(chassisItem(chassis.number));
                return issue(call, std::move(container));
            }
            const ChassisItem* item = liveItem(call, handle, failure);
            if (item == nullptr) return 0;
            if (item->kind == kQpxiKindChassis &&
                (kind == kQpxiContainerSlots || kind == kQpxiContainerTriggerBridges)) {
                const Chassis* chassis = call.topology().findChassis(item->chassis);
                const uint32_t count =
                    kind == kQpxiContainerSlots ? chassis->slotCount : chassis->triggerBridgeCount;
                // Numbers run from 1 to count inclusive, the same range that exists accepts; a
                // count of 3 gives items 1, 2 and 3, and a count of 0 gives an empty container,
                // which is no failure.
                for (uint32_t number = 1; number <= count; ++number)
                    container.items.push_back(kind == kQpxiContainerSlots
                                                  ? slotItem(chassis->number, number)
                                                  : bridgeItem(chassis->number, number));
                return issue(call, std::move(container));
            }
            if (item->kind == kQpxiKindSlot && kind == kQpxiContainerDevices) {
                // A device without a chassis has no value equal to the item's number and so drops
                // out. A slot with nothing in it still answers a container, with no items.
                for (const LinkDevice& device : call.topology().devices)
                    if (device.chassis == item->chassis && device.slot == item->number)
                        container.items.push_back(deviceItem(device.handle));
                return issue(call, std::move(container));
            }
            QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam, "the item holds no items of this kind");
            return 0;
        });
}

ChassisContainer* containerOf(DriverCall& call, uintptr_t handle, QueryFailure& failure)
{
    // On null the breach and the failure are already recorded, so callers only have to answer 0.
    // The pointer leads into the handle map and ends with the handle.
    ChassisContainer* container = call.system().chassisHandles().find<ChassisContainer>(handle);
    if (container == nullptr) {
        breachOnHandle(call, handle, "container");
        QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "no container has this handle");
    }
    return container;
}

uintptr_t duplicateItemContainer(uintptr_t handle, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_duplicateItemContainer, callArguments(handle), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            const ChassisContainer* container = containerOf(call, handle, failure);
            // The items are copied into a container with its own handle, so either one can be
            // destroyed while the other is still being walked.
            return container ? issue(call, *container) : 0;
        });
}

uint64_t itemIteratorBegin(uintptr_t handle, qverr::Status* status) noexcept
{
    return answerQuery<uint64_t>(F::qvqpxi_ItemIterator_begin, callArguments(handle), status,
                                 kQpxiErrInternal,
                                 [&](DriverCall& call, QueryFailure& failure) -> uint64_t {
                                     // Called only for its check of the handle. The position is 0
                                     // for a good container and a bad handle alike, so only the
                                     // status tells them apart.
                                     containerOf(call, handle, failure);
                                     return 0;
                                 });
}

uint64_t itemIteratorEnd(uintptr_t handle, qverr::Status* status) noexcept
{
    return answerQuery<uint64_t>(
        F::qvqpxi_ItemIterator_end, callArguments(handle), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uint64_t {
            const ChassisContainer* container = containerOf(call, handle, failure);
            // A bad handle answers 0 as an empty container does. Since begin answers 0 too, a loop
            // from begin to end over a bad handle stops before its first step.
            return container ? container->items.size() : 0;
        });
}

uintptr_t itemIteratorNextItem(uintptr_t handle, uint64_t* iterator, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_ItemIterator_nextItem, callArguments(handle), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            const ChassisContainer* container = containerOf(call, handle, failure);
            if (container == nullptr) return 0;
            if (!call.requirePointer(iterator, "iterator")) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidParam, "the iterator is null");
                return 0;
            }
            // The position is a plain index in the caller's memory and can hold any value, so it
            // is compared with the size and not just with the end position. In a container of 3,
            // positions 0 to 2 open an item and 3 or more fail, leaving the iterator as it was.
            if (*iterator >= container->items.size()) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrIteratorEnd,
                                 "the iterator is at the end of its container");
                return 0;
            }
            // Whether the item still exists is not asked here. One that has gone is opened all the
            // same, and the first query through liveItem then answers kQpxiErrNotFound.
            const ChassisItem item = container->items[*iterator];
            const uintptr_t opened = issue(call, item);
            // The position moves only after the handle has been issued, so an exception while
            // issuing does not skip the item.
            ++*iterator;
            return opened;
        });
}

// Closing a handle that a call under way on another thread still uses breaks the contract (a
// cancel of a session's wait is the one call that may come from another thread, and it closes
// nothing).
void breachIfInUse(DriverCall& call, uintptr_t handle)
{
    // Only calls whose first argument is this very handle count. A session wait running through a
    // duplicate has another value there, so closing this handle is then no breach. The library is
    // compared too, because a call of another library may carry the same number as its first
    // argument.
    call.breachIfBusy("handle", handle, [&](const InFlightMark& other) {
        return libraryOf(other.function()) == DriverLibrary::chassisQuery &&
               worksInSession(other.function()) && other.arguments().values[0] == handle;
    });
}

void destroyItemContainer(uintptr_t handle) noexcept
{
    answerNothing(F::qvqpxi_destroyItemContainer, callArguments(handle), [&](DriverCall& call) {
        // The check comes before the removal but does not stop it: the breach is recorded and the
        // container is still destroyed. Destroying it a second time finds nothing to remove and is
        // reported as "was closed".
        breachIfInUse(call, handle);
        if (!call.system().chassisHandles().remove<ChassisContainer>(handle))
            breachOnHandle(call, handle, "container");
    });
}

uintptr_t duplicate(uintptr_t handle, qverr::Status* status) noexcept
{
    return answerQuery<uintptr_t>(
        F::qvqpxi_duplicate, callArguments(handle), status, kQpxiErrInternal,
        [&](DriverCall& call, QueryFailure& failure) -> uintptr_t {
            ChassisHandles& handles = call.system().chassisHandles();
            // Copying the shared_ptr makes both handles stand for one session: a cancel or an
            // invalidation through either is seen through both, and the session closes only with
            // the last of them.
            if (const SessionRef* session = handles.find<SessionRef>(handle))
                return issue(call, *session);
            if (const ChassisItem* item = handles.find<ChassisItem>(handle)) {
                ChassisItem copy = *item;
                // The text belongs to the old handle, whose caller may still hold a pointer to it.
                // The new handle fills its own when first asked. The item is not checked for
                // existence, so a vanished one can be duplicated and fails later.
                copy.text.clear();
                return issue(call, std::move(copy));
            }
            breachOnHandle(call, handle, "session or item");
            QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle,
                             "no open session or item has this handle");
            return 0;
        });
}

void closeItem(uintptr_t handle) noexcept
{
    answerNothing(F::qvqpxi_close, callArguments(handle), [&](DriverCall& call) {
        ChassisHandles& handles = call.system().chassisHandles();
        breachIfInUse(call, handle);
        // Each remove takes only its own kind, so a container handle matches neither, stays open
        // and ends as a breach. If duplicates of the session remain, it is not marked closed, and
        // a woken wait looks at its state and sleeps again.
        if (handles.remove<SessionRef>(handle)) {
            // A wait on a session closed from another thread must not go on.
            call.system().signal().notify_all();
            return;
        }
        if (!handles.remove<ChassisItem>(handle)) breachOnHandle(call, handle, "session or item");
    });
}

uint32_t waitForSessionInvalidation(uintptr_t handle, uint32_t timeout,
                                    qverr::Status* status) noexcept
{
    return answerQuery<uint32_t>(
        F::qvqpxi_waitForSessionInvalidation, callArguments(handle, timeout), status,
        kQpxiErrInternal, [&](DriverCall& call, QueryFailure& failure) -> uint32_t {
            const SessionRef* found = sessionOf(call, handle);
            if (found == nullptr) {
                QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle, "no open session has this handle");
                return 0;
            }
            // Held here, the session outlives a close of its last handle during the wait.
            const SessionRef session = *found;
            using Clock = std::chrono::steady_clock;
            // Fixed once before the loop, so that early wakes do not lengthen the wait. Empty
            // means no limit. A timeout of 0 passes through the loop once: it reports flags
            // already set, or answers 0 without sleeping.
            std::optional<Clock::time_point> deadline;
            if (timeout != kQpxiWaitForever)
                deadline = Clock::now() + std::chrono::milliseconds(timeout);
            for (;;) {
                // The flags are read before closed and before the deadline. A reset sets both
                // invalidated and closed, and this order makes the wait answer
                // kQpxiFlagInvalidated and not an error. Both flags can come back in one answer,
                // and reading does not clear them.
                const uint32_t flags = (session->invalidated ? kQpxiFlagInvalidated : 0) |
                                       (session->cancelled ? kQpxiFlagCancelled : 0);
                if (flags != 0) return flags;
                if (session->closed) {
                    QVSIM_QUERY_FAIL(failure, kQpxiErrInvalidHandle,
                                     "the session was closed during the wait");
                    return 0;
                }
                const Clock::time_point now = Clock::now();
                if (deadline && now >= *deadline) return 0;
                // Wakes now and then to look at the topology file, whose change invalidates; with
                // no file watched only a signal or the deadline wakes it, so that a waiting
                // program costs nothing.
                std::optional<Clock::time_point> wake = deadline;
                if (call.system().watchesTopologyFile()) {
                    const Clock::time_point look = now + TopologyFileWatch::kLookInterval;
                    if (!wake || look < *wake) wake = look;
                }
                // Sleeping gives up the call's lock, which is what lets another thread invalidate,
                // cancel or close the session meanwhile. A wake proves nothing by itself, as the
                // signal serves all sessions, so the loop reads the state again.
                if (wake)
                    call.system().signal().wait_until(call.lock(), *wake);
                else
                    call.system().signal().wait(call.lock());
                // Looking before the next round means that a change found in the file sets the
                // flag in time for the check at the top of the loop, even when the deadline has
                // just passed.
                call.system().lookAtTopologyFile();
            }
        });
}

void cancelWaitForInvalidation(uintptr_t handle) noexcept
{
    answerNothing(F::qvqpxi_cancelWaitForInvalidation, callArguments(handle),
                  [&](DriverCall& call) {
                      // The flag sits in the shared session, so this ends waits made through any
                      // duplicate, and it stays set, so a later wait returns at once. There is no
                      // status to fill, so a bad handle shows only as a breach.
                      if (const SessionRef* session = sessionOf(call, handle)) {
                          (*session)->cancelled = true;
                          call.system().signal().notify_all();
                      }
                  });
}

// The entries are matched to the table's fields by position alone. Several have the same
// signature, such as openChassisByNumber and openSlotByNumber, so swapping them would still
// compile and send calls to the wrong function.
constexpr QvKylSimChassisQueryEntries kEntries{
    openPXISession,
    openChassisByNumber,
    openSlotByNumber,
    openDeviceByAddr,
    openContainingItem,
    getU32Attribute,
    getStringAttribute,
    getItemContainer,
    duplicateItemContainer,
    itemIteratorBegin,
    itemIteratorNextItem,
    itemIteratorEnd,
    destroyItemContainer,
    duplicate,
    closeItem,
    waitForSessionInvalidation,
    cancelWaitForInvalidation,
};

} // namespace
} // namespace qvsim

// Hands out the library's one table, a constant with static lifetime: the caller may keep the
// pointer and must not free it.
const QvKylSimChassisQueryEntries* qvkylsim_chassisQueryEntries(void)
{
    return &qvsim::kEntries;
}
