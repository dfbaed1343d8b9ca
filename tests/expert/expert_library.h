// The shipped library as a host loads it, by name from beside the program, once for the whole
// program: what the end-to-end tests and the adapter's fuzzer share.
#pragma once

#include "shipped_library.h"

#include <qvkylcfe/qvkylcfe.h>

#include <string>

namespace e2e {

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
    cxCreateExpertFunction create() const noexcept { return m_library.create(); }
    const std::string& failure() const noexcept { return m_library.failure(); }

private:
    ExpertLibrary() = default;

    qvhost::ShippedLibrary m_library;
};

} // namespace e2e
