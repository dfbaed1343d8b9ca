// confixcpp::Item: what the item cache, its query front and the expert ask of a published item.
// The declaration order is the virtual table's slot order: the destructor, the five operations the
// cache uses, the name, then the item's side of the host's diagnostic and firmware operations.
#pragma once

#include "confixcpp/com_ptr.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxpropbag.h>

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

// Update modes answered by Item::GetUpdateMode.
// The tag is brought up to date by BuildProperties.
inline constexpr uint32_t kUpdateModeImmediate = 1;
// The tag is brought up to date only by UpdateAttributes, which may take long.
inline constexpr uint32_t kUpdateModeDeferred = 2;

// Every operation reports failure by throwing. Items are shared between threads through counted
// handles (item_handle.h), so each operation protects whatever state it changes. Names are UTF-8.
class Item {
public:
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Run by the item handle whose last reference goes.
    virtual ~Item();

    // How the tag is brought up to date: kUpdateModeDeferred, or any other value for "by
    // BuildProperties".
    virtual uint32_t GetUpdateMode(uint32_t tag) = 0;
    // A change notice for this item was applied.
    virtual void OnChanged() = 0;
    // Brings the item's bag up to date before it is read.
    virtual void BuildProperties() = 0;
    // Brings the tags up to date; answers whether anything changed.
    virtual bool UpdateAttributes(const std::vector<uint32_t>& tags) = 0;
    // A copy of the item's bag, with one reference for the caller.
    virtual CQVComPtr<IcxSysPropertyBag> GetPropertyBag() = 0;
    // The item's name, by which the cache keys it; it never changes.
    virtual std::string GetName() = 0;

    // The item's side of the host's diagnostic operations.
    virtual void StartDiagnostic(uint32_t value) = 0;
    virtual void RunDiagnostic(uint32_t flag, std::string& text) = 0;
    virtual void GetDiagnosticReport(std::string& report) = 0;

    // The item's side of the host's firmware operations.
    virtual void BeginFirmwareUpdate(std::string& token, bool flag, uint32_t value) = 0;
    virtual void UpdateFirmware(const std::string& token, bool force, const std::string& text,
                                IcxSysBinaryImage* image, bool& done) = 0;
    virtual void UpdateFirmware2(const std::string& token, bool flag, const std::string& text,
                                 bool& done) = 0;
    virtual void FirmwareCommand(const std::string& text) = 0;
    virtual void GetFirmwareUpdateStatus(uint32_t& state, uint32_t& percent, std::string& text) = 0;

protected:
    Item() = default;
};

} // namespace confixcpp
