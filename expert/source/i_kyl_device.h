// iKylDevice: what every KYL link device published as an item has in common. It holds the
// device's link-manager handle, its name, its property bag and its lock, fills the properties
// every kind publishes, and answers the host operations most devices do not support.
#pragma once

#include "confixcpp/item/item.h"
#include "confixcpp/propbag/cqv_cs.h"
#include "confixcpp/propbag/property_bag_handle.h"
#include "deps/kylManagerWrapper/i_kyl_manager_wrapper_ex.h"

#include <qvkylcfe/cxhostobjects.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nQvKylConfixExpert_15_0 {

using nQvKylManagerWrapper_15_0::iKylManagerWrapper_ex;

// A device fills its bag once, under its lock, on the first property query that completes its
// build; a build that fails part-way leaves the item unbuilt, and the next query builds again.
// The bag locks itself, so a copy may be taken on any thread at any time.
class iKylDevice : public confixcpp::Item {
public:
    ~iKylDevice() override;

    // Every tag is brought up to date by BuildProperties.
    uint32_t GetUpdateMode(uint32_t tag) override;
    void OnChanged() override;
    // Reads nothing and answers that nothing changed.
    bool UpdateAttributes(const std::vector<uint32_t>& tags) override;
    // A copy of the bag as it is now, with one reference for the caller; later changes of the
    // item's bag do not show in it.
    CQVComPtr<IcxSysPropertyBag> GetPropertyBag() override;
    std::string GetName() override;

    // The host operations below throw confixcpp::NotImplException unless a kind supports them.
    void StartDiagnostic(uint32_t value) override;
    void RunDiagnostic(uint32_t flag, std::string& text) override;
    void GetDiagnosticReport(std::string& report) override;
    void BeginFirmwareUpdate(std::string& token, bool flag, uint32_t value) override;
    void UpdateFirmware(const std::string& token, bool force, const std::string& text,
                        IcxSysBinaryImage* image, bool& done) override;
    void UpdateFirmware2(const std::string& token, bool flag, const std::string& text,
                         bool& done) override;
    void FirmwareCommand(const std::string& text) override;
    void GetFirmwareUpdateStatus(uint32_t& state, uint32_t& percent, std::string& text) override;

    // Whether the device's chassis-dependent description changed since the item last read it;
    // asked after a chassis change. False unless a kind depends on the chassis.
    virtual bool HasChassisChanged();
    // The firmware update itself, on the update thread of the kinds that support one.
    virtual void RunFirmwareUpdate(bool force, IcxSysBinaryImage* image);

protected:
    // Reads the device's name; a failing read (or bag) leaves the constructor and no item is
    // made. The link manager outlives every item.
    iKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle);

    // The properties every kind publishes, written after the kind's own: the constant tags, the
    // optional extra number, the entry list and the kind. Runs inside the item lock, as part of a
    // kind's BuildProperties; it neither tests nor sets the built flag. Throws
    // confixcpp::FailException when the entry list has more entries than indexed tags allow,
    // after writing those that fit.
    void buildCommonProperties();

    // Attribute reads of this device; an attribute the device lacks reads as "_" or -1.
    std::string readText(uint32_t attribute);
    int32_t readNumber(uint32_t attribute);

    // The lock every build and every change of the item's state holds; it is recursive.
    Toolbin::CqvCS& itemLock() noexcept { return m_lock; }
    // Set by a kind's BuildProperties, under the item lock, once its whole build has succeeded.
    bool isBuilt() const noexcept { return m_built; }
    void markBuilt() noexcept { m_built = true; }

    confixcpp::PropertyBagHandle& bag() noexcept { return m_bag; }
    iKylManagerWrapper_ex& linkManager() noexcept { return m_linkManager; }
    uint32_t handle() const noexcept { return m_handle; }

private:
    void buildEntryList();

    bool m_built = false;
    Toolbin::CqvCS m_lock;
    iKylManagerWrapper_ex& m_linkManager;
    const uint32_t m_handle;
    const std::string m_name;
    confixcpp::PropertyBagHandle m_bag;
};

} // namespace nQvKylConfixExpert_15_0
