/*
 * Builds the CLI11 validators for numeric options. Each parses the text with the number_text
 * functions, tests the range and returns a sentence on refusal or an empty string on success,
 * which CLI11 takes as acceptance.
 */
#include "option_checks.h"

#include "number_text.h"

#include <cstdio>
#include <string>

namespace kylcfg {

CLI::Validator wholeNumberCheck(uint32_t least, uint32_t most)
{
    const std::string wanted =
        "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const std::optional<uint32_t> number = parseNumber(text);
            // Both bounds are allowed values.
            if (!number || *number < least || *number > most)
                return "'" + text + "' is not " + wanted;
            // CLI11 would read a leading 0 as octal: it converts the decimal text.
            text = std::to_string(*number);
            return {};
        },
        "NUMBER", "whole number");
}

CLI::Validator secondsCheck()
{
    char most[32];
    // Without decimals the limit reads 31536000, which is 365 * 24 * 60 * 60.
    std::snprintf(most, sizeof most, "%.0f", kMaxSeconds);
    const std::string wanted =
        std::string("a number of seconds above 0 and at most ") + most + " (a year)";
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const std::optional<double> seconds = parseSeconds(text);
            if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds)
                return "'" + text + "' is not " + wanted;
            // The text stays unchanged, so CLI11 converts what the person typed.
            return {};
        },
        "SECONDS", "seconds");
}

} // namespace kylcfg
