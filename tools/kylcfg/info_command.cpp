/*
 * Asks the expert for its class id and three identity texts, then prints them with the library
 * path as JSON or aligned text. Every query comes before the first output, so a failure in one
 * leaves as an exception with nothing printed.
 */
#include "command_error.h"
#include "commands.h"
#include "property_text.h"
#include "wide_text.h"

#include <ostream>

namespace kylcfg {

namespace {

using tTextGetter = HRESULT (STDMETHODCALLTYPE IcxSysExpertInfo::*)(BSTR*);

// One body serves the getters with this signature; operation is the name an error message gives
// the call.
std::string identityText(IcxSysExpert* expert, tTextGetter getter, const char* operation)
{
    BSTR raw = nullptr;
    const HRESULT result = (expert->*getter)(&raw);
    // Takes the string over before checked() can throw, so it is freed on that path too.
    const tBstr text(raw);
    checked(result, operation, "");
    return bstrText(text.get());
}

} // namespace

eExitCode runInfo(tExpertSession& session, const tOutput& output)
{
    IcxSysExpert* expert = session.expert();
    GUID classId{};
    checked(expert->GetClassId(&classId), "GetClassId", "");
    const std::string displayName =
        identityText(expert, &IcxSysExpertInfo::GetDisplayName, "GetDisplayName");
    const std::string version = identityText(expert, &IcxSysExpertInfo::GetVersion, "GetVersion");
    const std::string id = identityText(expert, &IcxSysExpertInfo::GetId, "GetId");
    if (output.json) {
        const tJson json = {{"displayName", displayName},
                            {"version", version},
                            {"id", id},
                            {"classId", guidText(classId)},
                            {"library", session.libraryPath()}};
        output.out << json.dump(2) << '\n';
        return kExitSuccess;
    }
    output.out << "display name  " << displayName << '\n'
               << "version       " << version << '\n'
               << "id            " << id << '\n'
               << "class id      " << guidText(classId) << '\n'
               << "library       " << session.libraryPath() << '\n';
    return kExitSuccess;
}

} // namespace kylcfg
