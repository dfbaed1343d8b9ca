// The shipped library as a host loads it: by the name a host gives it, from beside the program
// (qvkylcfe.dll, or libqvkylcfe.so for that name on POSIX), and its export; unloaded again when
// the instance goes.
#pragma once

#include "qvplat/quarks/module.h"

#include <qvkylcfe/qvkylcfe.h>

#include <string>

namespace qvhost {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

inline const quarks::tWideChar* const kShippedLibraryName = OLESTR("qvkylcfe.dll");

class ShippedLibrary {
public:
    ShippedLibrary()
    {
        quarks::tSystemError error;
        m_module = quarks::loadModule(kShippedLibraryName, error);
        if (m_module != nullptr)
            m_create = reinterpret_cast<cxCreateExpertFunction>(
                quarks::moduleSymbol(m_module, kCreateExpertEntryPoint, error));
        if (m_create == nullptr) m_failure = std::string(error.api) + ": " + error.message;
    }
    ~ShippedLibrary() { quarks::unloadModule(m_module); }
    ShippedLibrary(const ShippedLibrary&) = delete;
    ShippedLibrary& operator=(const ShippedLibrary&) = delete;

    // Null when the library or its export could not be found.
    cxCreateExpertFunction create() const noexcept { return m_create; }
    const std::string& failure() const noexcept { return m_failure; }

private:
    quarks::tModuleHandle m_module = nullptr;
    cxCreateExpertFunction m_create = nullptr;
    std::string m_failure;
};

} // namespace qvhost
