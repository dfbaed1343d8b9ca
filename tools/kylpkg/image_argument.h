// The --image argument of kylpkg build: TARGET:VERSION:FILE.
#pragma once

#include <cstdint>
#include <string>

namespace kylpkg {

struct tImageArgument {
    uint32_t target = 0; // ImageTarget, 0 to 2147483647 (the card reads it as a signed number)
    std::string version; // a version text like 1.2.3f45, or a plain number
    std::string file;    // everything after the second colon, so that C:\x works
};

// Parses the argument; on failure answers false with a sentence saying what is wrong.
bool parseImageArgument(const std::string& argument, tImageArgument& image, std::string& error);

// Whether text is a version the card reads back as written: a version text that packs to a
// number other than 0, or a plain decimal number from 0 to 2147483647.
bool isImageVersion(const std::string& text);

// Whether text is a package version: a version text that packs to a number other than 0.
bool isPackageVersion(const std::string& text);

} // namespace kylpkg
