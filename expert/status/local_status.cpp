#include "local_status.h"

#include <exception>

namespace qverr {

void throwIfError(Status& status)
{
    // A second exception while one unwinds would end the process; the first one wins.
    if (status.isError() && std::uncaught_exceptions() == 0) throw Exception(status);
}

} // namespace qverr
