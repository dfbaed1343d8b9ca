#include "command_error.h"
#include "commands.h"
#include "property_text.h"
#include "wide_text.h"

#include "common/tool_version.h"

#include <ostream>

namespace kylcfg {

namespace {

std::string identity(IcxSysExpert* expert,
                     HRESULT (STDMETHODCALLTYPE IcxSysExpertInfo::*getter)(BSTR*))
{
    BSTR raw = nullptr;
    const HRESULT result = (expert->*getter)(&raw);
    const tBstr text(raw);
    return SUCCEEDED(result) ? bstrText(text.get()) : std::string("?");
}

} // namespace

eExitCode runVersion(const std::string& libraryPath, const tOutput& output)
{
    // The expert is loaded and started as every command does, to ask it its version; one that
    // cannot be is named with the reason, and kylcfg's own version still stands.
    std::string path;
    std::string expertVersion;
    std::string failure;
    try {
        tExpertSession session(libraryPath);
        path = session.libraryPath();
        expertVersion = identity(session.expert(), &IcxSysExpertInfo::GetDisplayName) + " " +
                        identity(session.expert(), &IcxSysExpertInfo::GetVersion);
    } catch (const tCommandError& error) {
        path = expertLibraryPathFor(libraryPath);
        failure = error.line();
    }
    if (output.json) {
        output.out << tJson{{"kylcfg", qvtool::toolVersion()},
                            {"library", path},
                            {"expert",
                             expertVersion.empty() ? tJson(nullptr) : tJson(expertVersion)},
                            {"expertError", failure.empty() ? tJson(nullptr) : tJson(failure)}}
                          .dump(2)
                   << '\n';
        return kExitSuccess;
    }
    output.out << "kylcfg " << qvtool::toolVersion() << '\n'
               << "expert " << path << ", "
               << (failure.empty() ? expertVersion : "which cannot be used: " + failure) << '\n';
    return kExitSuccess;
}

} // namespace kylcfg
