#include "module_loader.h"

#include "wide_file_name.h"

#include "status/json_cursor.h"
#include "status/platform_codes.h"

#include <cstring>
#include <string_view>

namespace nQvKylConfixExpert_15_0 {

namespace quarks = nQVPLAT000::quarks;

namespace {

// Adds what failed and the system's account of it to a status that has just taken the failure:
// {"qvdynlib_debug": {"debug": what, key: value}, "internal_error": {"api", "code", "string"}}.
// "string" is left out when the system gave no text.
void describeFailure(qverr::Status& status, const char* what, const char* key, const char* value,
                     const quarks::tSystemError& error) noexcept
{
    qverr::JsonCursor cursor(status);
    cursor.addObject("qvdynlib_debug");
    cursor.addString("debug", what);
    cursor.addString(key, value);
    cursor.leave();

    cursor.addObject("internal_error");
    cursor.addString("api", error.api);
    cursor.addUnsigned("code", error.code);
    // The message buffer is filled by the system; never read past it even if it is unterminated.
    const std::size_t messageLength = strnlen(error.message, sizeof(error.message) - 1);
    if (messageLength != 0)
        cursor.addString("string", std::string_view(error.message, messageLength));
    cursor.leave();
}

} // namespace

void qvdynlib_load(tModuleHandle& module, const char* name, qverr::Status& status) noexcept
{
    if (status.isError()) return;
    module = nullptr;

    const cWideFileName wideName(name, std::strlen(name), status);
    // Out of memory: the status says so, and there is no name worth handing to the system.
    if (!wideName.converted()) return;

    quarks::tSystemError error;
    module = quarks::loadModule(wideName.text(), error);
    if (module != nullptr) return;
    // The loader ran out of memory before the system was asked: no library was looked for, so
    // there is nothing to describe.
    if (error.outOfMemory) {
        using qverr::qvplaterr_memoryFull;
        QVERR_SET(status, qvplaterr_memoryFull);
        return;
    }

    using qverr::qvplaterr_invalidParameter;
    if (!QVERR_SET(status, qvplaterr_invalidParameter)) return;
    describeFailure(status, "failed to qvdynlib_load library", "path", name, error);
}

void* qvdynlib_getSymbol(tModuleHandle module, const char* name, qverr::Status& status) noexcept
{
    if (status.isError()) return nullptr;

    quarks::tSystemError error;
    void* symbol = quarks::moduleSymbol(module, name, error);
    if (symbol != nullptr) return symbol;

    using qverr::qvplaterr_invalidParameter;
    if (QVERR_SET(status, qvplaterr_invalidParameter))
        describeFailure(status, "failed to get symbol", "qvdynlib_symbol", name, error);
    return nullptr;
}

void qvdynlib_unload(tModuleHandle& module) noexcept
{
    if (module == nullptr) return;
    quarks::unloadModule(module);
    module = nullptr;
}

} // namespace nQvKylConfixExpert_15_0
