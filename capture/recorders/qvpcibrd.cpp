// The recording PCI bridge library: every entry point forwards to the real qvpcibrd and is
// recorded.
#include "qvdrivers/qvpcibrd.h"
#include "recorded_call.h"

using namespace qvkylcap::recorder;

int32_t QvPciBrd_OpenSession(uint32_t options, uint32_t* session)
{
    return QVKYLCAP_FORWARD(QvPciBrd_OpenSession, Scalar(options), Pointee(session));
}

int32_t QvPciBrd_CloseSession(uint32_t session)
{
    return QVKYLCAP_FORWARD(QvPciBrd_CloseSession, Scalar(session));
}

int32_t QvPciBrd_FindBridgesByPciIds(uint32_t session, uint32_t vendor, uint32_t device,
                                     uint32_t subsystemVendor, uint32_t subsystem,
                                     uint32_t* bridges, uint32_t* count)
{
    return QVKYLCAP_FORWARD(QvPciBrd_FindBridgesByPciIds, Scalar(session), Scalar(vendor),
                            Scalar(device), Scalar(subsystemVendor), Scalar(subsystem),
                            OutArray(bridges, count), Pointee(count));
}

int32_t QvPciBrd_FindBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device,
                                     uint8_t function, uint32_t* bridge)
{
    return QVKYLCAP_FORWARD(QvPciBrd_FindBridgeByAddress, Scalar(session), Scalar(bus),
                            Scalar(device), Scalar(function), Pointee(bridge));
}

int32_t QvPciBrd_FindBridgeBySlotPath(uint32_t session, const char* slotPath, uint32_t* bridge)
{
    return QVKYLCAP_FORWARD(QvPciBrd_FindBridgeBySlotPath, Scalar(session), TextIn(slotPath),
                            Pointee(bridge));
}

int32_t QvPciBrd_FindParentBridgeForBus(uint32_t session, uint8_t bus, uint32_t* bridge)
{
    return QVKYLCAP_FORWARD(QvPciBrd_FindParentBridgeForBus, Scalar(session), Scalar(bus),
                            Pointee(bridge));
}

int32_t QvPciBrd_GetBridgeParent(uint32_t session, uint32_t bridge, uint32_t* parent)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBridgeParent, Scalar(session), Scalar(bridge),
                            Pointee(parent));
}

int32_t QvPciBrd_GetBridgeChildren(uint32_t session, uint32_t bridge, uint32_t* bridges,
                                   uint32_t* count)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBridgeChildren, Scalar(session), Scalar(bridge),
                            OutArray(bridges, count), Pointee(count));
}

int32_t QvPciBrd_GetBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges, uint32_t* count)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBusChildren, Scalar(session), Scalar(bus),
                            OutArray(bridges, count), Pointee(count));
}

int32_t QvPciBrd_GetRootBuses(uint32_t session, uint8_t* buses, uint32_t* count)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetRootBuses, Scalar(session), OutArray(buses, count),
                            Pointee(count));
}

int32_t QvPciBrd_GetBridgeAddress(uint32_t session, uint32_t bridge, uint8_t* bus, uint8_t* device,
                                  uint8_t* function)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBridgeAddress, Scalar(session), Scalar(bridge),
                            Pointee(bus), Pointee(device), Pointee(function));
}

int32_t QvPciBrd_GetBridgeSlotPath(uint32_t session, uint32_t bridge, char* text, uint32_t* size)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBridgeSlotPath, Scalar(session), Scalar(bridge),
                            SizedText(text, size), Pointee(size));
}

int32_t QvPciBrd_GetBridgeIds(uint32_t session, uint32_t bridge, uint32_t* vendor, uint32_t* device,
                              uint32_t* subsystemVendor, uint32_t* subsystem)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetBridgeIds, Scalar(session), Scalar(bridge), Pointee(vendor),
                            Pointee(device), Pointee(subsystemVendor), Pointee(subsystem));
}

int32_t QvPciBrd_SetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                 uint32_t value)
{
    return QVKYLCAP_FORWARD(QvPciBrd_SetAttributeU32, Scalar(session), Scalar(bridge),
                            Scalar(attribute), Scalar(value));
}

int32_t QvPciBrd_GetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                 uint32_t* value)
{
    return QVKYLCAP_FORWARD(QvPciBrd_GetAttributeU32, Scalar(session), Scalar(bridge),
                            Scalar(attribute), Pointee(value));
}

int32_t QvPciBrd_OpenBridge(uint32_t session, uint32_t bridge)
{
    return QVKYLCAP_FORWARD(QvPciBrd_OpenBridge, Scalar(session), Scalar(bridge));
}

int32_t QvPciBrd_CloseBridge(uint32_t session, uint32_t bridge)
{
    return QVKYLCAP_FORWARD(QvPciBrd_CloseBridge, Scalar(session), Scalar(bridge));
}

int32_t QvPciBrd_EepromUpdate(uint32_t session, uint32_t bridge, uint16_t wordA, uint16_t wordB,
                              uint32_t valueA, uint32_t valueB, uint32_t valueC, void* data)
{
    return QVKYLCAP_FORWARD(QvPciBrd_EepromUpdate, Scalar(session), Scalar(bridge), Scalar(wordA),
                            Scalar(wordB), Scalar(valueA), Scalar(valueB), Scalar(valueC),
                            Unread(data));
}
