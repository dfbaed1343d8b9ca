/*
 * Brings the expert library up and down in a fixed order: load, find the export, create,
 * Initialize; and at the end release the faces, Shutdown, release the expert, unload. The object's
 * code lives in the library, so no reference may outlive the handle. The constructor undoes its
 * own steps on failure, since a destructor does not run for an object whose constructor throws.
 * The other faces are queried on first use and kept until the destructor.
 */
#include "expert_session.h"

#include "command_error.h"
#include "file_path.h"
#include "result_names.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace kylcfg {

namespace {

const char* const kLibraryHint = "--library names the expert library";

std::string chooseLibrary(const std::string& path)
{
    if (!path.empty()) return path;
    const std::vector<std::string> candidates = platform::defaultExpertLibraryPaths();
    for (const std::string& candidate : candidates) {
        // The overload with an error code does not throw: a candidate that cannot be examined
        // counts as missing and the next is tried.
        std::error_code error;
        if (std::filesystem::exists(pathFromUtf8(candidate), error)) return candidate;
    }
    // With no candidate present the first one is still answered, so that the load error names a
    // concrete path.
    return candidates.front();
}

} // namespace

tExpertSession::tExpertSession(const std::string& path) : m_path(chooseLibrary(path))
{
    std::string reason;
    m_library = platform::openLibrary(m_path, reason);
    if (m_library == nullptr)
        throw tCommandError(kExitNotLoadable,
                            "cannot load the expert library '" + m_path + "': " + reason,
                            kLibraryHint);
    const auto create = reinterpret_cast<cxCreateExpertFunction>(
        platform::librarySymbol(m_library, kCreateExpertEntryPoint, reason));
    if (create == nullptr) {
        platform::closeLibrary(m_library);
        throw tCommandError(kExitNotLoadable,
                            "'" + m_path + "' is not the expert: it does not export " +
                                kCreateExpertEntryPoint + " (" + reason + ")",
                            kLibraryHint);
    }
    IcxSysExpert* made = nullptr;
    const HRESULT created = create(&made);
    m_expert.reset(made);
    // A success that leaves the pointer null is reported as E_POINTER, because the code returned
    // would read as a success.
    if (FAILED(created) || m_expert == nullptr)
        failToStart(kCreateExpertEntryPoint, FAILED(created) ? created : E_POINTER);
    const HRESULT initialized = m_expert->Initialize();
    if (FAILED(initialized)) failToStart("Initialize", initialized);
}

void tExpertSession::failToStart(const char* operation, HRESULT result)
{
    // Release runs code inside the library, so it comes before the unloading; the member's own
    // destructor then finds null.
    m_expert.reset();
    platform::closeLibrary(m_library);
    throw tCommandError::fromResult(
        operation, "", result,
        "the expert could not start: are the driver libraries "
        "(qvkylmgr, qvpcibrd, qvcpcie) where the expert looks for them?",
        kExitNotLoadable);
}

tExpertSession::~tExpertSession()
{
    m_plugPlay.reset();
    m_diagnostic.reset();
    m_firmware.reset();
    // Shutdown joins the expert's threads; only then may its code go.
    m_expert->Shutdown();
    m_expert.reset();
    platform::closeLibrary(m_library);
}

template <typename Face> Face* tExpertSession::face(tComRef<Face>& held)
{
    if (held == nullptr) {
        held = queryFace<Face>(m_expert.get());
        if (held == nullptr)
            throw tCommandError::fromResult("QueryInterface", "", E_NOINTERFACE, {}, kExitFailed);
    }
    return held.get();
}

IcxSysExpertPlugPlay* tExpertSession::plugPlay()
{
    return face(m_plugPlay);
}

IcxSysExpertDiagnostic* tExpertSession::diagnostic()
{
    return face(m_diagnostic);
}

IcxSysExpertFirmware* tExpertSession::firmware()
{
    return face(m_firmware);
}

void tExpertSession::reinitialize()
{
    checked(m_expert->Initialize(), "Initialize", "");
}

} // namespace kylcfg
