#include "capture_core.h"

#include "command_error.h"
#include "file_path.h"

#include <filesystem>
#include <system_error>

namespace kylcfg {

namespace {

constexpr const char* kRecordersHint = "the recorders are built into bin/recorders/";

std::string libraryFileNameOf(const std::string& library)
{
    // Named as the expert's library is named on this platform.
    std::string name = platform::expertLibraryFileName();
    name.replace(name.find("qvkylcfe"), 8, library);
    return name;
}

std::string findRecordersDirectory()
{
    for (const std::string& expert : platform::defaultExpertLibraryPaths()) {
        const std::filesystem::path directory = pathFromUtf8(expert).parent_path() / "recorders";
        std::error_code error;
        if (std::filesystem::exists(directory / pathFromUtf8(libraryFileNameOf("qvkylcap")),
                                    error)) {
            const std::u8string text = directory.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    throw tCommandError(kExitNotLoadable, "the recorders are not beside kylcfg (recorders/)",
                        kRecordersHint);
}

std::string joined(const std::string& directory, const std::string& file)
{
    const std::u8string text = (pathFromUtf8(directory) / pathFromUtf8(file)).u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::string tCaptureCore::driverFileName(const std::string& library)
{
    return libraryFileNameOf(library);
}

tCaptureCore::tCaptureCore() : m_directory(findRecordersDirectory())
{
    std::string reason;
    const std::string path = joined(m_directory, libraryFileNameOf("qvkylcap"));
    m_core = platform::openLibrary(path, reason);
    if (m_core == nullptr)
        throw tCommandError(kExitNotLoadable, "cannot load '" + path + "': " + reason,
                            kRecordersHint);
    m_start = bind<decltype(m_start)>("qvkylcap_start");
    m_rewriteHeader = bind<decltype(m_rewriteHeader)>("qvkylcap_rewriteHeader");
    m_loadRealLibrary = bind<decltype(m_loadRealLibrary)>("qvkylcap_loadRealLibrary");
    m_getStatistics = bind<decltype(m_getStatistics)>("qvkylcap_getStatistics");
    m_finish = bind<decltype(m_finish)>("qvkylcap_finish");
}

tCaptureCore::~tCaptureCore()
{
    // The expert has let go of the recorders by now; the core itself stays loaded for the
    // process (it keeps the real libraries).
    for (platform::tLibraryHandle recorder : m_recorders)
        platform::closeLibrary(recorder);
    platform::closeLibrary(m_core);
}

template <typename Function> Function tCaptureCore::bind(const char* name)
{
    std::string reason;
    void* const symbol = platform::librarySymbol(m_core, name, reason);
    if (symbol == nullptr) {
        platform::closeLibrary(m_core);
        throw tCommandError(kExitNotLoadable,
                            "the capture core in " + m_directory + " lacks " + name,
                            kRecordersHint);
    }
    return reinterpret_cast<Function>(symbol);
}

void tCaptureCore::start(const std::string& file, const std::string& drivers,
                         const std::string& header)
{
    QvKylCapSettings settings{};
    settings.file = file.c_str();
    settings.driversDirectory = drivers.c_str();
    settings.headerMembers = header.c_str();
    char reason[512] = {};
    const int32_t result = m_start(&settings, reason, sizeof reason);
    if (result == QVKYLCAP_E_FILE)
        throw tCommandError(kExitUsage, std::string("cannot write the capture: ") + reason,
                            "-o names a file kylcfg may create");
    if (result != QVKYLCAP_OK)
        throw tCommandError(kExitFailed, std::string("the capture did not start: ") + reason);
}

void tCaptureCore::rewriteHeader(const std::string& header)
{
    // A header that does not fit keeps its first form, which lacks only the expert's version.
    m_rewriteHeader(header.c_str());
}

QvKylCapStatistics tCaptureCore::statistics()
{
    QvKylCapStatistics statistics{};
    m_getStatistics(&statistics);
    return statistics;
}

void tCaptureCore::finish(const std::string& summary)
{
    m_finish(summary.c_str());
}

bool tCaptureCore::putRecorderInFront(uint32_t library, std::string& reason)
{
    static const char* const kNames[] = {"qvkylmgr", "qvpcibrd", "qvcpcie", "qvqpxi"};
    // The recorder is loaded before the real library of its name, so that it is the first of
    // that name in the process, the one a load by name is handed.
    const std::string path = joined(m_directory, libraryFileNameOf(kNames[library]));
    platform::tLibraryHandle recorder = platform::openLibrary(path, reason);
    if (recorder == nullptr) {
        reason = "cannot load the recorder '" + path + "': " + reason;
        return false;
    }
    char why[512] = {};
    if (m_loadRealLibrary(library, why, sizeof why) != QVKYLCAP_OK) {
        platform::closeLibrary(recorder);
        reason = why;
        return false;
    }
    m_recorders.push_back(recorder);
    return true;
}

} // namespace kylcfg
