/*
 * Splits an --image argument into target, version and file, and decides which version texts are
 * accepted. parseImageArgument cuts at the first two colons, then checks the parts from left to
 * right and reports the first one that is wrong.
 */
#include "image_argument.h"

#include "deps/firmwareImageUtils/version_text.h"

#include <string_view>

namespace kylpkg {

namespace {

using nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::parseVersion;

constexpr uint32_t kLargestNumber = 2147483647;

// A plain decimal without sign or blanks, no larger than kLargestNumber.
bool isPlainNumber(std::string_view text, uint32_t& value)
{
    // Ten digits are as many as kLargestNumber has, and they cannot overflow the 64-bit sum.
    if (text.empty() || text.size() > 10) return false;
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + uint64_t(c - '0');
    }
    if (number > kLargestNumber) return false;
    value = uint32_t(number);
    return true;
}

} // namespace

bool isPackageVersion(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos && parseVersion(text) != 0;
}

bool isImageVersion(const std::string& text)
{
    uint32_t number = 0;
    // The dot decides: "12" is taken as a plain number, "1.2.3f45" as a version.
    if (text.find('.') == std::string::npos) return isPlainNumber(text, number);
    return isPackageVersion(text);
}

bool parseImageArgument(const std::string& argument, tImageArgument& image, std::string& error)
{
    const std::size_t first = argument.find(':');
    const std::size_t second = first == std::string::npos ? first : argument.find(':', first + 1);
    if (second == std::string::npos) {
        error = "'" + argument + "' is not TARGET:VERSION:FILE";
        return false;
    }
    const std::string target = argument.substr(0, first);
    // For 7:1.2.3f45:C:\x.bin the colons are at 1 and 10, so the version is the 8 characters from
    // 2 and the file is C:\x.bin.
    const std::string version = argument.substr(first + 1, second - first - 1);
    const std::string file = argument.substr(second + 1);
    // The target is stored straight away, so image may be partly filled when a later check answers
    // false.
    if (!isPlainNumber(target, image.target)) {
        error = "'" + argument + "': the target '" + target + "' is not a number from 0 to " +
                std::to_string(kLargestNumber);
        return false;
    }
    if (!isImageVersion(version)) {
        error = "'" + argument + "': the version '" + version +
                "' is neither a version like 1.2.3f45 nor a number from 0 to " +
                std::to_string(kLargestNumber);
        return false;
    }
    if (file.empty()) {
        error = "'" + argument + "' names no file";
        return false;
    }
    image.version = version;
    image.file = file;
    return true;
}

} // namespace kylpkg
