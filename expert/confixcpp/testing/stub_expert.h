// An expert for tests of what sits around one: every operation throws NotImplException, and
// translateException is the base's until a test overrides it.
#pragma once

#include "confixcpp/exceptions.h"
#include "confixcpp/expert.h"

namespace confixcpp::testing {

// Tests use it as it is or derive from it and override just the operation they exercise, as the
// toResult tests do with translateException. A call that a test did not expect then shows at the
// guard as 0x80004001, the code of NotImplException, and cannot pass for an empty but successful
// answer.
class StubExpert : public Expert {
public:
    // Parameters stay unnamed because no body reads them. Output parameters still hold what the
    // caller put there when the exception leaves.
    void getClassId(GUID&) override { CONFIXCPP_THROW(NotImplException); }
    std::string getDisplayName() override { CONFIXCPP_THROW(NotImplException); }
    std::string getVersion() override { CONFIXCPP_THROW(NotImplException); }
    void getItemNames(std::vector<std::string>&) override { CONFIXCPP_THROW(NotImplException); }
    // The throw comes before the vector is touched, so the caller gets no bags to release from
    // this call.
    void getAllPropertyBags(std::vector<IcxSysPropertyBag*>&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void getPropertyBag(IcxSysPropertyBag*&, const std::string&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void getAttributes(IcxSysPropertyBag*&, const std::string&, const std::vector<uint32_t>&,
                       bool) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void startDiagnostic(const std::string&, uint32_t) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void runDiagnostic(const std::string&, uint32_t, std::string&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void getDiagnosticReport(const std::string&, std::string&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void beginFirmwareUpdate(std::string&, const std::string&, bool, uint32_t) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    // The image is neither read nor given another reference, so its reference count is the same
    // after the throw, and the bool keeps its old value.
    void updateFirmware(const std::string&, const std::string&, bool, const std::string&,
                        IcxSysBinaryImage*, bool&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void updateFirmware2(const std::string&, const std::string&, bool, const std::string&,
                         bool&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void firmwareCommand(const std::string&, const std::string&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
    void getFirmwareUpdateStatus(const std::string&, uint32_t&, uint32_t&, std::string&) override
    {
        CONFIXCPP_THROW(NotImplException);
    }
};

} // namespace confixcpp::testing
