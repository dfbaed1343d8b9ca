// The versions of a package and of its images, and what a card reports after an update with it.
#pragma once

#include <cstdint>
#include <string>

namespace kylpkg {

// The version the card reads from an image's Version text: a version text packed, a plain
// number as it is.
uint32_t imageVersionNumber(const std::string& text);

// A version text packed (26.3.0f238), or 0 when the text has another form.
uint32_t packedVersion(const std::string& text);

// A packed version as its text: 26.3.0f238.
std::string versionText(uint32_t packed);

// Why a package whose version is packageVersion and whose first image has imageVersion leaves a
// card reporting another version than the package's; empty when the two agree.
std::string versionWarning(const std::string& packageVersion, const std::string& imageVersion);

} // namespace kylpkg
