/*
 * Lists link devices by name and turns listed names back into device objects. ListItemNames fills
 * m_names, and CreateItems resolves its names through that map alone, so a listing has to come
 * first. The kind read at creation picks the class. For host cards createHostCard opens the card
 * at its PCI address, and the driver's answer decides between cPcieKx16 and cPciKylDevice.
 * Failures leave as exceptions, and the items made up to then are released on the way out.
 */
#include "kyl_device_factory.h"

#include "deps/kylManagerWrapper/kyl_manager_codes.h"
#include "qvdrivers/qvcpcie.h"
#include "source/kyl_attributes.h"
#include "source/kyl_device_kind.h"
#include "source/pci_kyl_device.h"
#include "source/pcie_kx16.h"
#include "source/switchbox_kyl_device.h"
#include "source/sys_cntrl_kyl_device.h"
#include "status/exception.h"

#include <utility>

namespace nQvKylConfixExpert_15_0 {

namespace {

using nQvKylManagerWrapper_15_0::kKylManErrInvalidParam;
using nQvKylManagerWrapper_15_0::kKylManErrSoftwareFault;

// The driver serves no card at that location: the host card is a plain one.
constexpr int32_t kCabledPcieErrNoDevice = qvcpcie_api::kCabledPcieErrNoDevice;

// Hands the pointer back so that the check can sit in a member initializer: the const pointer
// members are tested in the step that sets them, and CreateItems can dereference them without a
// test of its own.
template <typename T> T* requireNonNull(T* pointer)
{
    if (pointer == nullptr) QVERR_THROW(kKylManErrInvalidParam);
    return pointer;
}

// The factory's own open of a card, which ends whatever follows it.
class cCardOpenForCreation {
public:
    // The open happens in the initializer. When it throws, the object never came to exist, its
    // destructor does not run, and no close is issued for a card that was not opened.
    cCardOpenForCreation(iCabledPcieDriverWrapper& cabledPcie, uint8_t bus, uint8_t device,
                         uint8_t function)
        : m_cabledPcie(cabledPcie), m_id(cabledPcie.openDeviceByPciLocation(bus, device, function))
    {
    }
    // The result of the close is dropped, since a destructor cannot report it; an item already
    // made is still returned.
    ~cCardOpenForCreation() { static_cast<void>(m_cabledPcie.closeDevice(m_id)); }
    // A copy would close the same identifier a second time.
    cCardOpenForCreation(const cCardOpenForCreation&) = delete;
    cCardOpenForCreation& operator=(const cCardOpenForCreation&) = delete;

    uint16_t id() const noexcept { return m_id; }

private:
    iCabledPcieDriverWrapper& m_cabledPcie;
    const uint16_t m_id;
};

} // namespace

cKylDeviceFactory::cKylDeviceFactory(iKylManagerWrapperInternal* linkManager,
                                     iPciBrdWrapper_ex* bridges,
                                     iCabledPcieDriverWrapper* cabledPcie,
                                     iTesselInstallChecker* installChecker)
    : m_linkManager(requireNonNull(linkManager)), m_bridges(requireNonNull(bridges)),
      m_cabledPcie(requireNonNull(cabledPcie)), m_installChecker(requireNonNull(installChecker))
{
}

cKylDeviceFactory::~cKylDeviceFactory() = default;

void cKylDeviceFactory::ListItemNames(std::vector<std::string>& names)
{
    // Both lists are emptied before the first link manager call, so a failing call leaves nothing
    // of the previous listing. A failure part-way keeps the names read so far, and those can still
    // be created.
    m_names.clear();
    names.clear();
    std::vector<uint32_t> handles;
    m_linkManager->getDeviceHandles(handles);
    for (const uint32_t handle : handles) {
        // Asked for inside the loop, so a link manager without devices lists nothing and does not
        // fault, even when it lacks this interface.
        auto* attributes = dynamic_cast<iKylManagerWrapper_ex*>(m_linkManager);
        if (attributes == nullptr) QVERR_THROW(kKylManErrSoftwareFault);
        int32_t kind = 0;
        attributes->getDeviceAttributeI32(handle, kKylAttrKind, kind);
        if (!isPublishedKind(kind)) continue;
        std::string name;
        attributes->getDeviceAttributeUTF8(handle, kKylAttrName, name);
        // try_emplace copies the key from name, which leaves name intact for the move after it.
        // When a second device is also called "KX16-0", nothing is inserted, the first handle
        // stays and the name is not listed again.
        if (m_names.try_emplace(name, handle).second) names.push_back(std::move(name));
    }
}

void cKylDeviceFactory::CreateItems(std::vector<confixcpp::ItemHandle>& items,
                                    const std::vector<std::string>& names)
{
    // Emptied before anything can throw; the results reach the caller only through the swap at the
    // end.
    items.clear();
    // The items made so far are released when anything fails; room for all of them is taken
    // first, so that no item is lost to a failing append.
    std::vector<confixcpp::ItemHandle> created;
    created.reserve(names.size());
    for (const std::string& name : names) {
        auto* attributes = dynamic_cast<iKylManagerWrapper_ex*>(m_linkManager);
        if (attributes == nullptr) QVERR_THROW(kKylManErrSoftwareFault);
        // Unpublished devices never entered the map, so their names fail here like unknown ones. A
        // name given twice yields two items on the same handle.
        const auto listed = m_names.find(name);
        if (listed == m_names.end()) QVERR_THROW(kKylManErrSoftwareFault);
        const uint32_t handle = listed->second;

        // The kind is read again: it may have changed since the listing.
        int32_t kind = 0;
        attributes->getDeviceAttributeI32(handle, kKylAttrKind, kind);
        if (isHostCardKind(kind)) {
            created.push_back(createHostCard(*attributes, handle));
        } else if (kind == kKylKindSwitchbox) {
            created.push_back(confixcpp::makeItemHandle<cSwitchboxKylDevice>(*attributes, handle,
                                                                             *m_installChecker));
        } else if (kind == kKylKindSystemController) {
            created.push_back(
                confixcpp::makeItemHandle<cSysCntrlKylDevice>(*attributes, handle, *m_bridges));
        } else {
            // Reached when the kind has left the published set since the listing, for example from
            // 12 to 2. A kind added to isPublishedKind needs a branch above, or its devices are
            // listed but end here.
            QVERR_THROW(kKylManErrSoftwareFault);
        }
    }
    // Swapping allocates nothing, so the caller's list goes from empty to complete in one step.
    items.swap(created);
}

confixcpp::ItemHandle cKylDeviceFactory::createHostCard(iKylManagerWrapper_ex& attributes,
                                                        uint32_t handle)
{
    int32_t bus = 0;
    int32_t device = 0;
    int32_t function = 0;
    // A number the link manager does not report arrives as -1, and the uint8_t casts below turn it
    // into 255: a card without a bus is looked up at bus 255.
    attributes.getDeviceAttributeI32(handle, kKylAttrPciBus, bus);
    attributes.getDeviceAttributeI32(handle, kKylAttrPciDevice, device);
    attributes.getDeviceAttributeI32(handle, kKylAttrPciFunction, function);
    // The block covers the open and the making of the item, so a no-device code from either one
    // leads to the plain host card.
    try {
        // The card is open only while its item is made; the item opens it again by identifier
        // whenever it needs it.
        const cCardOpenForCreation card(*m_cabledPcie, uint8_t(bus), uint8_t(device),
                                        uint8_t(function));
        // The item is complete before card goes out of scope, so the close comes after the
        // constructor has finished.
        return confixcpp::makeItemHandle<cPcieKx16>(attributes, handle, *m_installChecker,
                                                    *m_cabledPcie, card.id());
    } catch (const qverr::Exception& failure) {
        // Unwinding has already closed the card here. Any other code is rethrown unchanged and
        // fails the whole CreateItems call.
        if (failure.code() != kCabledPcieErrNoDevice) throw;
    }
    return confixcpp::makeItemHandle<cPciKylDevice>(attributes, handle, *m_installChecker);
}

} // namespace nQvKylConfixExpert_15_0
