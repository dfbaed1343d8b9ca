#include "package_versions.h"

#include "deps/firmwareImageUtils/version_text.h"

#include <cstdio>
#include <cstdlib>

namespace kylpkg {

namespace {

using nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::parseVersion;

} // namespace

uint32_t imageVersionNumber(const std::string& text)
{
    if (text.find('.') != std::string::npos) return parseVersion(text);
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

uint32_t packedVersion(const std::string& text)
{
    return parseVersion(text);
}

std::string versionText(uint32_t packed)
{
    const char phase = "dabf"[(packed >> 14) & 3];
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u%c%u", packed >> 24, (packed >> 20) & 15,
                  (packed >> 16) & 15, phase, packed & 0x3FFF);
    return text;
}

std::string versionWarning(const std::string& packageVersion, const std::string& imageVersion)
{
    const uint32_t package = parseVersion(packageVersion);
    const uint32_t image = imageVersionNumber(imageVersion);
    if (package == image) return {};
    const std::string reported = versionText(image);
    return "the package version " + packageVersion + " differs from the first image's version " +
           imageVersion + (reported == imageVersion ? "" : " (" + reported + ")") +
           ", which the card takes for its firmware version: after the update it reports " +
           reported + ", not " + packageVersion;
}

} // namespace kylpkg
