// The PCI bridge library: every entry point forwards to the simulated system.
#include "entry_tables.h"

namespace {

// Taken when the library is loaded, before any call can come: a function-local static's guard,
// at the same address in every load of the library, would keep what ThreadSanitizer saw of it in
// an earlier load.
const QvKylSimBridgeEntries& g_entries = *qvkylsim_bridgeEntries();

const QvKylSimBridgeEntries& entries()
{
    return g_entries;
}

} // namespace

int32_t QvPciBrd_OpenSession(uint32_t options, uint32_t* session)
{
    return entries().openSession(options, session);
}

int32_t QvPciBrd_CloseSession(uint32_t session)
{
    return entries().closeSession(session);
}

// List functions are used in two steps, one call to learn the count and one to fetch. The list may
// have grown in between; the fetch then answers the buffer-too-small status with the new count,
// and the caller has to try again with more room.
int32_t QvPciBrd_FindBridgesByPciIds(uint32_t session, uint32_t vendor, uint32_t device,
                                     uint32_t subsystemVendor, uint32_t subsystem,
                                     uint32_t* bridges, uint32_t* count)
{
    return entries().findBridgesByPciIds(session, vendor, device, subsystemVendor, subsystem,
                                         bridges, count);
}

int32_t QvPciBrd_FindBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device,
                                     uint8_t function, uint32_t* bridge)
{
    return entries().findBridgeByAddress(session, bus, device, function, bridge);
}

int32_t QvPciBrd_FindBridgeBySlotPath(uint32_t session, const char* slotPath, uint32_t* bridge)
{
    return entries().findBridgeBySlotPath(session, slotPath, bridge);
}

// Starts from a bus number, where QvPciBrd_GetBridgeParent starts from the handle of a bridge
// already found.
int32_t QvPciBrd_FindParentBridgeForBus(uint32_t session, uint8_t bus, uint32_t* bridge)
{
    return entries().findParentBridgeForBus(session, bus, bridge);
}

int32_t QvPciBrd_GetBridgeParent(uint32_t session, uint32_t bridge, uint32_t* parent)
{
    return entries().getBridgeParent(session, bridge, parent);
}

int32_t QvPciBrd_GetBridgeChildren(uint32_t session, uint32_t bridge, uint32_t* bridges,
                                   uint32_t* count)
{
    return entries().getBridgeChildren(session, bridge, bridges, count);
}

// Follows the same two steps as QvPciBrd_GetBridgeChildren, but is asked about a bus number
// instead of a bridge handle.
int32_t QvPciBrd_GetBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges, uint32_t* count)
{
    return entries().getBusChildren(session, bus, bridges, count);
}

// The entries are bus numbers of one byte each, not bridge handles as in the other lists.
int32_t QvPciBrd_GetRootBuses(uint32_t session, uint8_t* buses, uint32_t* count)
{
    return entries().getRootBuses(session, buses, count);
}

int32_t QvPciBrd_GetBridgeAddress(uint32_t session, uint32_t bridge, uint8_t* bus, uint8_t* device,
                                  uint8_t* function)
{
    return entries().getBridgeAddress(session, bridge, bus, device, function);
}

// Here the size counts bytes of text, not list entries.
int32_t QvPciBrd_GetBridgeSlotPath(uint32_t session, uint32_t bridge, char* text, uint32_t* size)
{
    return entries().getBridgeSlotPath(session, bridge, text, size);
}

// The four outputs come in the same order as the four ids that QvPciBrd_FindBridgesByPciIds takes.
int32_t QvPciBrd_GetBridgeIds(uint32_t session, uint32_t bridge, uint32_t* vendor, uint32_t* device,
                              uint32_t* subsystemVendor, uint32_t* subsystem)
{
    return entries().getBridgeIds(session, bridge, vendor, device, subsystemVendor, subsystem);
}

int32_t QvPciBrd_SetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                 uint32_t value)
{
    return entries().setAttributeU32(session, bridge, attribute, value);
}

int32_t QvPciBrd_GetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                 uint32_t* value)
{
    return entries().getAttributeU32(session, bridge, attribute, value);
}

// Finding a bridge already yields its handle; opening it is a separate step, counted as
// bridgeOpens apart from the sessions and ended by QvPciBrd_CloseBridge.
int32_t QvPciBrd_OpenBridge(uint32_t session, uint32_t bridge)
{
    return entries().openBridge(session, bridge);
}

int32_t QvPciBrd_CloseBridge(uint32_t session, uint32_t bridge)
{
    return entries().closeBridge(session, bridge);
}

// With seven integer arguments this call exceeds QVKYLSIM_MAX_ARGUMENTS, so valueC is forwarded
// but can be neither recorded nor matched.
int32_t QvPciBrd_EepromUpdate(uint32_t session, uint32_t bridge, uint16_t wordA, uint16_t wordB,
                              uint32_t valueA, uint32_t valueB, uint32_t valueC, void* data)
{
    return entries().eepromUpdate(session, bridge, wordA, wordB, valueA, valueB, valueC, data);
}
