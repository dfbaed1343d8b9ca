// The entry points of the four driver libraries as the simulated system implements them. Each
// thin library exports its functions by their real names and forwards every call through its
// table; only plain C values cross between the libraries, since each carries its own C++ runtime
// on Windows.
#pragma once

#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "qvkylsim/control.h"

extern "C" {

// The field types come from the driver headers through decltype, so a changed signature there
// changes the table too, and an entry that no longer fits fails to compile. decltype does not
// evaluate its operand, so the table itself needs no definition of these functions at link time.
struct QvKylSimLinkManagerEntries {
    decltype(&kylManager_initialize) initialize;
    decltype(&kylManager_finalize) finalize;
    decltype(&kylManager_waitForNotification) waitForNotification;
    decltype(&kylManager_getDeviceHandle) getDeviceHandle;
    decltype(&kylManager_getDeviceHandles) getDeviceHandles;
    decltype(&kylManager_getDeviceAttributeI32) getDeviceAttributeI32;
    decltype(&kylManager_getDeviceAttributeUTF8) getDeviceAttributeUTF8;
};

// A call through the table finds its function by the field's position alone. Adding, removing or
// moving a field therefore means rebuilding the simulated system and the thin library together;
// otherwise a call could land in a neighbouring function.
struct QvKylSimBridgeEntries {
    decltype(&QvPciBrd_OpenSession) openSession;
    decltype(&QvPciBrd_CloseSession) closeSession;
    decltype(&QvPciBrd_FindBridgesByPciIds) findBridgesByPciIds;
    decltype(&QvPciBrd_FindBridgeByAddress) findBridgeByAddress;
    decltype(&QvPciBrd_FindBridgeBySlotPath) findBridgeBySlotPath;
    decltype(&QvPciBrd_FindParentBridgeForBus) findParentBridgeForBus;
    decltype(&QvPciBrd_GetBridgeParent) getBridgeParent;
    decltype(&QvPciBrd_GetBridgeChildren) getBridgeChildren;
    decltype(&QvPciBrd_GetBusChildren) getBusChildren;
    decltype(&QvPciBrd_GetRootBuses) getRootBuses;
    decltype(&QvPciBrd_GetBridgeAddress) getBridgeAddress;
    decltype(&QvPciBrd_GetBridgeSlotPath) getBridgeSlotPath;
    decltype(&QvPciBrd_GetBridgeIds) getBridgeIds;
    decltype(&QvPciBrd_SetAttributeU32) setAttributeU32;
    decltype(&QvPciBrd_GetAttributeU32) getAttributeU32;
    decltype(&QvPciBrd_OpenBridge) openBridge;
    decltype(&QvPciBrd_CloseBridge) closeBridge;
    decltype(&QvPciBrd_EepromUpdate) eepromUpdate;
};

// A device can be opened by PCI location or by identifier. Opening by location fills in the
// identifier, which closeDevice and the attribute functions then take along with the session.
struct QvKylSimCabledPcieEntries {
    decltype(&CabledPcie_OpenSession) openSession;
    decltype(&CabledPcie_CloseSession) closeSession;
    decltype(&CabledPcie_GetDevices) getDevices;
    decltype(&CabledPcie_OpenDeviceByPciLocation) openDeviceByPciLocation;
    decltype(&CabledPcie_OpenDeviceByDeviceIdentifier) openDeviceByDeviceIdentifier;
    decltype(&CabledPcie_CloseDevice) closeDevice;
    decltype(&CabledPcie_LoadFirmwareImage) loadFirmwareImage;
    decltype(&CabledPcie_ApplyFirmware) applyFirmware;
    decltype(&CabledPcie_GetAttributeUTF8) getAttributeUTF8;
    decltype(&CabledPcie_GetAttributeU32) getAttributeU32;
    decltype(&CabledPcie_SetAttributeUTF8) setAttributeUTF8;
    decltype(&CabledPcie_SetAttributeU32) setAttributeU32;
};

// These functions report failures into the caller's status record instead of returning a status.
// destroyItemContainer, close and cancelWaitForInvalidation return nothing, so a forwarder has no
// result to pass back for them.
struct QvKylSimChassisQueryEntries {
    decltype(&qvqpxi_openPXISession) openPXISession;
    decltype(&qvqpxi_openChassisByNumber) openChassisByNumber;
    decltype(&qvqpxi_openSlotByNumber) openSlotByNumber;
    decltype(&qvqpxi_openDeviceByAddr) openDeviceByAddr;
    decltype(&qvqpxi_openContainingItem) openContainingItem;
    decltype(&qvqpxi_getU32Attribute) getU32Attribute;
    decltype(&qvqpxi_getStringAttribute) getStringAttribute;
    decltype(&qvqpxi_getItemContainer) getItemContainer;
    decltype(&qvqpxi_duplicateItemContainer) duplicateItemContainer;
    decltype(&qvqpxi_ItemIterator_begin) itemIteratorBegin;
    decltype(&qvqpxi_ItemIterator_nextItem) itemIteratorNextItem;
    decltype(&qvqpxi_ItemIterator_end) itemIteratorEnd;
    decltype(&qvqpxi_destroyItemContainer) destroyItemContainer;
    decltype(&qvqpxi_duplicate) duplicate;
    decltype(&qvqpxi_close) close;
    decltype(&qvqpxi_waitForSessionInvalidation) waitForSessionInvalidation;
    decltype(&qvqpxi_cancelWaitForInvalidation) cancelWaitForInvalidation;
};

// C linkage keeps the names of these four functions free of C++ mangling, so a thin library can
// find its table whichever compiler built it. The tables are returned as pointers to const: a thin
// library reads its entries but does not replace them.
QVKYLSIM_API const QvKylSimLinkManagerEntries* qvkylsim_linkManagerEntries(void);
QVKYLSIM_API const QvKylSimBridgeEntries* qvkylsim_bridgeEntries(void);
QVKYLSIM_API const QvKylSimCabledPcieEntries* qvkylsim_cabledPcieEntries(void);
QVKYLSIM_API const QvKylSimChassisQueryEntries* qvkylsim_chassisQueryEntries(void);

} // extern "C"
