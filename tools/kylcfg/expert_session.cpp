/*
 * Loads a shared library at run time, has its exported entry point create one object and keeps
 * that object initialised for the life of the session. When creation or initialisation fails, what
 * was made is released, the required driver libraries are probed for a likely cause, and the error
 * thrown carries both the result and that cause. Further interfaces are queried from the object on
 * first use and then kept. Objects must be released before the library is closed, because their
 * code lives in it.
 */
#include "expert_session.h"

#include "command_error.h"
#include "file_path.h"
#include "result_names.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace kylcfg {

std::string expertLibraryPathFor(const std::string& path)
{
    if (!path.empty()) return path;
    const std::vector<std::string> candidates = platform::defaultExpertLibraryPaths();
    for (const std::string& candidate : candidates) {
        // With the error code overload, a path that cannot be examined counts as absent instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::exists(pathFromUtf8(candidate), error)) return candidate;
    }
    // With no candidate on disk the first one still goes back, so the load that follows fails with
    // a concrete path in its message; the list must not be empty.
    return candidates.front();
}

namespace {

const char* const kLibraryHint = "--library names the expert library";

// The driver libraries the expert cannot start without (the chassis query library is not among
// them: without it the expert only sends no chassis-change notices).
constexpr const char* kRequiredDrivers[] = {"qvkylmgr", "qvpcibrd", "qvcpcie"};

// Why the expert could not start, where kylcfg can tell: a driver library that is missing, or
// one that is there and cannot be loaded (a library it needs is missing). Looks where the expert
// looks: beside the host program, then where the system searches.
std::string missingDriverReason()
{
    for (const char* driver : kRequiredDrivers) {
        const std::string file = platform::libraryFileName(driver);
        std::string reason;
        const platform::tLibraryHandle library = platform::openDriverLibrary(file, reason);
        // A driver that opens is not the cause, so the probe's handle is closed at once and the
        // next driver is tried.
        if (library != nullptr) {
            platform::closeLibrary(library);
            continue;
        }
        const std::string directory = platform::programDirectory();
        std::error_code error;
        const bool beside =
            !directory.empty() &&
            std::filesystem::exists(pathFromUtf8(directory) / pathFromUtf8(file), error);
        if (beside)
            return "the driver library " + file + " beside kylcfg cannot be loaded: " + reason;
        return "the driver library " + file + " is missing: it is neither beside kylcfg (" +
               directory + ") nor " + platform::systemLibrarySearch() + " (" + reason + ")";
    }
    return {};
}

} // namespace

// The destructor does not run when a constructor throws, so each failing branch closes the library
// itself once it is open.
tExpertSession::tExpertSession(const std::string& path) : m_path(expertLibraryPathFor(path))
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
    // Taken over before the result is examined, so that an object handed out along with a failure
    // is released too.
    m_expert.reset(made);
    // A success code without an object would not read as a failure, so E_POINTER takes its place.
    if (FAILED(created) || m_expert == nullptr)
        failToStart(kCreateExpertEntryPoint, FAILED(created) ? created : E_POINTER);
    const HRESULT initialized = m_expert->Initialize();
    if (FAILED(initialized)) failToStart("Initialize", initialized);
}

void tExpertSession::failToStart(const char* operation, HRESULT result)
{
    // The object goes while its code is still loaded. The driver probe comes afterwards and only
    // shapes the hint; the result reported stays the one passed in.
    m_expert.reset();
    platform::closeLibrary(m_library);
    const std::string reason = missingDriverReason();
    throw tCommandError::fromResult(
        operation, "", result,
        reason.empty() ? "the expert could not start: are the driver libraries "
                         "(qvkylmgr, qvpcibrd, qvcpcie) where the expert looks for them?"
                       : "the expert could not start: " + reason,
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
    // A failed query leaves the member empty, so a later call asks again.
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
