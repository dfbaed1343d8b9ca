/*
 * Turns a failing HRESULT into an exception that carries the call, the item, the code, a hint and
 * an exit code. checked() is the usual way in: it hands a failing result to fromResult, which
 * words the sentence, takes the exit code from exitCodeForResult unless the caller gives one, and
 * falls back on defaultHint. line() joins the sentence and the hint for display.
 */
#include "command_error.h"

#include "result_names.h"

#include <qvkylcfe/qvkylcfe.h>

namespace kylcfg {

namespace {

// What to do about a result, where the code alone makes it clear.
std::string defaultHint(HRESULT result)
{
    switch (result) {
    case CX_E_ITEM_NOT_EXIST:
        return "'kylcfg list' shows the items";
    case CX_E_URI_UNAUTHORIZED:
        return "firmware updates need an elevated process: run kylcfg as root (on Windows, as an "
               "administrator)";
    case CX_E_FIRMWARE_BAD_IMAGE:
        return "'kylpkg inspect PACKAGE' tells why";
    case CX_E_FIRMWARE_OLDER_VERSION:
        return "--force installs it all the same";
    case E_OUTOFMEMORY:
        return "close other programs and try again";
    default:
        return {};
    }
}

} // namespace

tCommandError::tCommandError(eExitCode exitCode, const std::string& message, std::string hint)
    : std::runtime_error(message), m_exitCode(exitCode), m_hint(std::move(hint))
{
}

tCommandError tCommandError::fromResult(const std::string& operation, const std::string& item,
                                        HRESULT result, std::string hint,
                                        std::optional<eExitCode> exitCode)
{
    // GetItemPropertyBag with the item X reads "GetItemPropertyBag of X"; with an empty item the
    // call stands alone.
    const std::string subject = item.empty() ? operation : operation + " of " + item;
    tCommandError error(exitCode.value_or(exitCodeForResult(result)),
                        subject + " answered " + resultText(result) + ": " + resultMeaning(result),
                        hint.empty() ? defaultHint(result) : std::move(hint));
    // The public constructor leaves these unset, so a failure kylcfg finds itself has an empty
    // result() while one made here has a code.
    error.m_operation = operation;
    error.m_item = item;
    error.m_result = result;
    return error;
}

std::string tCommandError::line() const
{
    return m_hint.empty() ? what() : std::string(what()) + "; " + m_hint;
}

eExitCode exitCodeForResult(HRESULT result) noexcept
{
    switch (result) {
    case E_NOTIMPL:
    case E_INVALIDARG:
    case E_ACCESSDENIED:
    case CX_E_NOT_FOUND:
    case CX_E_ITEM_NOT_EXIST:
    case CX_E_DIAG_UNSUPPORTED:
    case CX_E_URI_UNAUTHORIZED:
    case CX_E_FIRMWARE_WRONG_STATE:
    case CX_E_FIRMWARE_BAD_IMAGE:
    case CX_E_FIRMWARE_OLDER_VERSION:
        return kExitRefused;
    default:
        return kExitFailed;
    }
}

HRESULT checked(HRESULT result, const char* operation, const std::string& item, std::string hint)
{
    // FAILED tests the sign, so success codes other than S_OK, such as CX_S_DIAG_FLAG_IGNORED, go
    // back to the caller to be told apart.
    if (FAILED(result)) throw tCommandError::fromResult(operation, item, result, std::move(hint));
    return result;
}

} // namespace kylcfg
