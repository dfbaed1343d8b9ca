// The expert as kylcfg holds it: the library loaded by path through the operating system, the
// object its export hands out, initialised, and its faces. Ends with Shutdown, the last Release
// and then the unloading of the library.
#pragma once

#include "com_ref.h"
#include "platform/system.h"

#include <qvkylcfe/qvkylcfe.h>

#include <string>

namespace kylcfg {

// The library a session over path would load: path itself, or the first of the default paths
// that exists (the first of them when none does).
std::string expertLibraryPathFor(const std::string& path);

class tExpertSession {
public:
    // Loads the library (the first of the default paths that exists when path is empty),
    // creates the expert and initialises it; throws tCommandError with kExitNotLoadable when any
    // step fails.
    explicit tExpertSession(const std::string& path);
    ~tExpertSession();

    tExpertSession(const tExpertSession&) = delete;
    tExpertSession& operator=(const tExpertSession&) = delete;

    const std::string& libraryPath() const noexcept { return m_path; }

    IcxSysExpert* expert() const noexcept { return m_expert.get(); }
    // The other faces; each throws tCommandError when the expert does not answer it.
    IcxSysExpertPlugPlay* plugPlay();
    IcxSysExpertDiagnostic* diagnostic();
    IcxSysExpertFirmware* firmware();

    // Initialize once more: a new expert that reads everything afresh (the faces stay valid).
    void reinitialize();

private:
    [[noreturn]] void failToStart(const char* operation, HRESULT result);
    template <typename Face> Face* face(tComRef<Face>& held);

    std::string m_path;
    platform::tLibraryHandle m_library = nullptr;
    tComRef<IcxSysExpert> m_expert;
    tComRef<IcxSysExpertPlugPlay> m_plugPlay;
    tComRef<IcxSysExpertDiagnostic> m_diagnostic;
    tComRef<IcxSysExpertFirmware> m_firmware;
};

} // namespace kylcfg
