// The abstract expert: the operations the adapter forwards each host call to.
#pragma once

#include "expert_info.h"

#include <qvkylcfe/cxidentifiers.h>

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

// Every operation reports failure by throwing; the adapter turns what it catches into a result
// code with toResult (to_result.h), which first asks translateException. Names are UTF-8. The
// declaration order is the virtual table's slot order, which the adapter relies on.
class Expert : public ExpertInfo {
public:
    // "qv-kyl".
    std::string getId() override;
    ~Expert() override = default;

    // Appends the names of the expert's items.
    virtual void getItemNames(std::vector<std::string>& names) = 0;
    // Appends one property bag per item; the vector holds one reference per pointer.
    virtual void getAllPropertyBags(std::vector<IcxSysPropertyBag*>& bags) = 0;
    // The named item's property bag, with one reference for the caller.
    virtual void getPropertyBag(IcxSysPropertyBag*& out, const std::string& name) = 0;
    // The named item's bag holding the requested tags; when the values are still being fetched
    // and deferral is allowed, throws RefreshPendingException instead.
    virtual void getAttributes(IcxSysPropertyBag*& out, const std::string& name,
                               const std::vector<uint32_t>& tags, bool allowDeferred) = 0;

    virtual void startDiagnostic(const std::string& name, uint32_t value) = 0;
    // Runs the named item's diagnostic; text receives its report.
    virtual void runDiagnostic(const std::string& name, uint32_t flag, std::string& text) = 0;
    virtual void getDiagnosticReport(const std::string& name, std::string& text) = 0;

    // Issues a new firmware update token for the named item.
    virtual void beginFirmwareUpdate(std::string& token, const std::string& name, bool flag,
                                     uint32_t value) = 0;
    // Starts the named item's firmware update with the bytes the host's image object yields;
    // done tells that nothing was left to do.
    virtual void updateFirmware(const std::string& name, const std::string& token, bool flag,
                                const std::string& text, IcxSysBinaryImage* image, bool& done) = 0;
    virtual void updateFirmware2(const std::string& name, const std::string& token, bool flag,
                                 const std::string& text, bool& done) = 0;
    virtual void firmwareCommand(const std::string& name, const std::string& text) = 0;
    // The named item's firmware update state, percentage and text.
    virtual void getFirmwareUpdateStatus(const std::string& name, uint32_t& state,
                                         uint32_t& percent, std::string& text) = 0;

    // Called only while an exception is in flight (from toResult, inside a catch handler): an
    // expert rethrows it inside its own try block and answers the result code of the exceptions
    // it knows; any other exception leaves again. This base knows none, so every exception
    // leaves.
    virtual int32_t translateException();

protected:
    Expert() = default;
};

} // namespace confixcpp
