// The shipped library as a host loads it, by name from beside the program, once for the whole
// program: what the end-to-end tests and the adapter's fuzzer share.
#pragma once

#include "qvplat/quarks/module.h"

#include <qvkylcfe/qvkylcfe.h>

#include <string>

namespace e2e {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

// The shipped library, loaded once for the whole program by the name a host gives it: the
// library beside the program (qvkylcfe.dll, or libqvkylcfe.so for that name on POSIX).
class ExpertLibrary {
public:
    static ExpertLibrary& instance()
    {
        static ExpertLibrary library;
        return library;
    }

    // Null when the library or its export could not be found.
    cxCreateExpertFunction create() const noexcept { return m_create; }
    const std::string& failure() const noexcept { return m_failure; }

private:
    ExpertLibrary()
    {
        quarks::tSystemError error;
        m_module = quarks::loadModule(OLESTR("qvkylcfe.dll"), error);
        if (m_module != nullptr)
            m_create = reinterpret_cast<cxCreateExpertFunction>(
                quarks::moduleSymbol(m_module, kCreateExpertEntryPoint, error));
        if (m_create == nullptr) m_failure = std::string(error.api) + ": " + error.message;
    }
    ~ExpertLibrary() { quarks::unloadModule(m_module); }

    quarks::tModuleHandle m_module = nullptr;
    cxCreateExpertFunction m_create = nullptr;
    std::string m_failure;
};

} // namespace e2e
