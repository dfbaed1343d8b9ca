/*
 * Copies link manager texts into the item's property bag: everything once in the build, then the
 * chassis text again on request. The build, the deferred update and the change check each read the
 * chassis text under the item lock, write it and then store it in the one cached copy. Whichever
 * ran last therefore sets the text that the next comparison starts from.
 */
#include "switchbox_kyl_device.h"

#include "confixcpp/propbag/cqv_cs_lock.h"
#include "source/kyl_attributes.h"

#include <qvkylcfe/cxproptags.h>

#include <utility>

namespace nQvKylConfixExpert_15_0 {

cSwitchboxKylDevice::cSwitchboxKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                                         iTesselInstallChecker& installChecker)
    : cPciKylDevice(linkManager, handle, installChecker)
{
}

cSwitchboxKylDevice::~cSwitchboxKylDevice() = default;

uint32_t cSwitchboxKylDevice::GetUpdateMode(uint32_t tag)
{
    return tag == kPropChassisText ? confixcpp::kUpdateModeDeferred
                                   : confixcpp::kUpdateModeImmediate;
}

void cSwitchboxKylDevice::BuildProperties()
{
    // One hold for the whole build: a second thread waits and then finds the item built.
    Toolbin::CqvCSLock hold(itemLock());
    if (isBuilt()) return;
    bag().SetString(kPropSwitchboxTextA, readText(kKylAttrSwitchboxTextA));
    bag().SetString(kPropSwitchboxTextB, readText(kKylAttrSwitchboxTextB));
    std::string chassis = readText(kKylAttrChassisText);
    bag().SetString(kPropChassisText, chassis);
    m_cachedChassisText = std::move(chassis);
    buildHostCardProperties();
    // Marked last, so a read or write that throws leaves the item unbuilt and the next call
    // repeats the whole build.
    markBuilt();
}

bool cSwitchboxKylDevice::UpdateAttributes(const std::vector<uint32_t>& tags)
{
    bool changed = false;
    for (const uint32_t tag : tags) {
        if (tag != kPropChassisText) continue;
        Toolbin::CqvCSLock hold(itemLock());
        std::string chassis = readText(kKylAttrChassisText);
        // Set but never cleared, so a tag listed twice still answers true when its second read
        // matches the first.
        if (chassis != m_cachedChassisText) changed = true;
        bag().SetString(kPropChassisText, chassis);
        m_cachedChassisText = std::move(chassis);
    }
    return changed;
}

bool cSwitchboxKylDevice::HasChassisChanged()
{
    Toolbin::CqvCSLock hold(itemLock());
    std::string chassis = readText(kKylAttrChassisText);
    if (chassis == m_cachedChassisText) return false;
    bag().SetString(kPropChassisText, chassis);
    m_cachedChassisText = std::move(chassis);
    return true;
}

} // namespace nQvKylConfixExpert_15_0
