// The identity every expert answers the host with.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <string>

namespace confixcpp {

// The abstract identity base of an expert. Its operations come first in every expert's virtual
// table, ahead of the destructor, in the order the adapter relies on.
class ExpertInfo {
public:
    ExpertInfo(const ExpertInfo&) = delete;
    ExpertInfo& operator=(const ExpertInfo&) = delete;

    // The expert's 16-byte class identifier, by which the host tells it apart.
    virtual void getClassId(GUID& out) = 0;
    // The name shown to people.
    virtual std::string getDisplayName() = 0;
    virtual std::string getVersion() = 0;
    // The short identifier of the expert.
    virtual std::string getId() = 0;
    virtual ~ExpertInfo() = default;

protected:
    ExpertInfo() = default;
};

} // namespace confixcpp
