/*
 * Fills the property bag of a plain host card. BuildProperties holds the item lock, returns at
 * once for a built item, and otherwise runs buildHostCardProperties before setting the built flag.
 * That helper writes the fixed values, then what it reads from the link manager, and the common
 * tags last.
 */
#include "pci_kyl_device.h"

#include "confixcpp/propbag/cqv_cs_lock.h"
#include "source/kyl_attributes.h"

#include <qvkylcfe/cxproptags.h>

#include <string>

namespace nQvKylConfixExpert_15_0 {

namespace {

// Older platform services address a host card's link through function 7.
constexpr uint32_t kLegacyPciFunction = 7;

} // namespace

cPciKylDevice::cPciKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                             iTesselInstallChecker& installChecker)
    : iKylDevice(linkManager, handle), m_installChecker(installChecker)
{
}

cPciKylDevice::~cPciKylDevice() = default;

void cPciKylDevice::BuildProperties()
{
    // Taken before the built test, so two callers cannot both find the item unbuilt and fill the
    // bag twice.
    Toolbin::CqvCSLock hold(itemLock());
    if (isBuilt()) return;
    buildHostCardProperties();
    // Comes last: if a read throws, the flag stays clear and the next call fills the bag again.
    markBuilt();
}

void cPciKylDevice::buildHostCardProperties()
{
    confixcpp::PropertyBagHandle& properties = bag();
    properties.SetULong(kPropPlugInCard, 1);
    properties.SetULong(kPropBusType, 0);
    properties.SetULong(kPropStatus, 0);
    properties.SetString(kPropLocationText, "");
    properties.SetLong(kPropSlotNumber, -1);
    properties.SetLong(kPropChassisNumber, -1);
    properties.SetLong(kPropLinkWidth, -1);
    properties.SetLong(kPropLinkSpeed, -1);
    properties.SetLong(kPropMaxLinkWidth, -1);
    properties.SetLong(kPropMaxLinkSpeed, -1);
    properties.SetULong(kPropBridgeFlags, 0);

    properties.SetString(kPropModel, readText(kKylAttrHostText));

    // All three numbers are read before any is written.
    const int32_t bus = readNumber(kKylAttrPciBus);
    const int32_t device = readNumber(kKylAttrPciDevice);
    const int32_t function = readNumber(kKylAttrPciFunction);
    // The tag is unsigned, so an unreported bus, read as -1, is published as 0xFFFFFFFF.
    properties.SetULong(kPropPciBus, uint32_t(bus));
    properties.SetULong(kPropPciDevice, uint32_t(device));
    // Only this one state forces function 7; with no platform services installed the card's own
    // number is kept.
    const bool legacyServices = m_installChecker.getInstallState() == kTesselBeforeMajor15;
    properties.SetULong(kPropPciFunction, legacyServices ? kLegacyPciFunction : uint32_t(function));

    buildCommonProperties();
}

} // namespace nQvKylConfixExpert_15_0
