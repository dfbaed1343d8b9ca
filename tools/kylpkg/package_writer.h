// Writes firmware package files: the package header (FileCRC, FileFormat, SupportedModelList,
// PackageVersion) and one image block per image, each with its sub-header and its image as
// Base64 text in lines of 76 characters. The writer computes every length and CRC; the texts
// it is given are written as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kylpkg {

struct tPackageImage {
    std::string hardwareTarget = "card"; // the text of the block's HardwareTarget line
    uint32_t target = 0;                 // ImageTarget: which part of the card takes the image
    std::string version;                 // the image's Version text, e.g. 1.2.3f45 or 7
    std::vector<uint8_t> bytes;          // the image itself
};

struct tPackage {
    int32_t format = 4;                  // FileFormat
    std::string models = "QV PCIe-KX16"; // SupportedModelList
    std::string version;                 // PackageVersion, e.g. 26.3.0f238
    std::vector<tPackageImage> images;
};

// The package file's bytes. Throws std::invalid_argument for a text holding a CR or an LF
// (it would end its line early) and for an image without bytes (its block could not be read).
std::string writePackage(const tPackage& package);

// Base64 text of the bytes, with padding, in lines of 76 characters, each ending in CR LF.
std::string encodeBase64Lines(const uint8_t* bytes, std::size_t length);

} // namespace kylpkg
