#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "property_text.h"
#include "result_names.h"
#include "wide_text.h"

#include <ostream>

namespace kylcfg {

eExitCode runDiag(tExpertSession& session, const tDiagOptions& options, const tOutput& output)
{
    const std::string name = chosenItemName(session.expert(), options.item);
    // The expert looks the item up among those it has listed: the bag query lists them first (and
    // names an unknown item as such).
    itemBag(session.expert(), name);
    BSTR raw = nullptr;
    const HRESULT result =
        session.diagnostic()->RunDiagnostic(toWide(name).c_str(), options.flag, &raw);
    const tBstr report(raw);
    checked(result, "RunDiagnostic", name,
            result == E_NOTIMPL ? "only the PCIe-KX16 card has a diagnostic" : "");
    const std::optional<std::string> text =
        report != nullptr ? std::optional<std::string>(bstrText(report.get())) : std::nullopt;
    if (output.json) {
        output.out << tJson{{"name", name},
                            {"passed", true},
                            {"result", resultHex(result)},
                            {"resultName", resultName(result)},
                            {"flagIgnored", result == CX_S_DIAG_FLAG_IGNORED},
                            {"report", text ? tJson(*text) : tJson(nullptr)}}
                          .dump(2)
                   << '\n';
        return kExitSuccess;
    }
    output.out << name << ": the diagnostic passed (" << resultText(result) << ")";
    if (result == CX_S_DIAG_FLAG_IGNORED)
        output.out << "; it ran as the plain diagnostic, flag " << options.flag << " was not used";
    output.out << '\n';
    if (text && !text->empty()) output.out << *text << '\n';
    return kExitSuccess;
}

} // namespace kylcfg
