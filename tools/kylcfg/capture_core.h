// The capture core as kylcfg holds it: the library qvkylcap loaded by path from the recorders'
// directory, its functions, and the recorders kylcfg loads itself before the expert, so that the
// expert, asking for its driver libraries by name, is handed the recorders.
#pragma once

#include "platform/system.h"

#include <qvkylcap/capture.h>

#include <string>
#include <vector>

namespace kylcfg {

class tCaptureCore {
public:
    // Loads the core from the first directory that holds it: recorders/ beside kylcfg, or (on
    // POSIX) in the lib directory beside its bin directory. Throws tCommandError when there is
    // none.
    tCaptureCore();
    ~tCaptureCore();
    tCaptureCore(const tCaptureCore&) = delete;
    tCaptureCore& operator=(const tCaptureCore&) = delete;

    const std::string& recordersDirectory() const noexcept { return m_directory; }

    // Each throws tCommandError with the core's reason when it fails.
    void start(const std::string& file, const std::string& drivers, const std::string& header);
    void rewriteHeader(const std::string& header);
    QvKylCapStatistics statistics();
    void finish(const std::string& summary);

    // Loads the real library numbered library and then its recorder; false with the reason
    // when the real one cannot be had (its recorder then stays out of the expert's way).
    bool putRecorderInFront(uint32_t library, std::string& reason);

    // The library file of one of the four drivers on this platform (libqvkylmgr.so, qvkylmgr.dll).
    static std::string driverFileName(const std::string& library);

private:
    template <typename Function> Function bind(const char* name);

    std::string m_directory;
    platform::tLibraryHandle m_core = nullptr;
    std::vector<platform::tLibraryHandle> m_recorders;
    decltype(&qvkylcap_start) m_start = nullptr;
    decltype(&qvkylcap_rewriteHeader) m_rewriteHeader = nullptr;
    decltype(&qvkylcap_loadRealLibrary) m_loadRealLibrary = nullptr;
    decltype(&qvkylcap_getStatistics) m_getStatistics = nullptr;
    decltype(&qvkylcap_finish) m_finish = nullptr;
};

} // namespace kylcfg
