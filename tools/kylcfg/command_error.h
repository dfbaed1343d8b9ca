// A command's failure, as kylcfg reports it: what was done, to which item, the expert's result
// code and what to do about it. Commands throw it; main prints it as one line and exits with its
// code.
#pragma once

#include "exit_codes.h"

#include <qvkylcfe/cxbase.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace kylcfg {

class tCommandError : public std::runtime_error {
public:
    // A failure kylcfg itself finds (a file it cannot read, a wait that runs out).
    tCommandError(eExitCode exitCode, const std::string& message, std::string hint = {});

    // A result code the expert answered: operation is the call (GetItemPropertyBag), item the
    // item's name or empty. The exit code follows from the result unless one is given.
    static tCommandError fromResult(const std::string& operation, const std::string& item,
                                    HRESULT result, std::string hint = {},
                                    std::optional<eExitCode> exitCode = std::nullopt);

    eExitCode exitCode() const noexcept { return m_exitCode; }
    const std::string& operation() const noexcept { return m_operation; }
    const std::string& item() const noexcept { return m_item; }
    const std::optional<HRESULT>& result() const noexcept { return m_result; }
    const std::string& hint() const noexcept { return m_hint; }

    // The sentence with the hint, for the one line of text.
    std::string line() const;

private:
    eExitCode m_exitCode;
    std::string m_operation;
    std::string m_item;
    std::optional<HRESULT> m_result;
    std::string m_hint;
};

// Refused for the codes that say the request was not acceptable, failed for the others.
eExitCode exitCodeForResult(HRESULT result) noexcept;

// Throws a tCommandError for a failing result (a negative one); answers the result otherwise.
HRESULT checked(HRESULT result, const char* operation, const std::string& item,
                std::string hint = {});

} // namespace kylcfg
