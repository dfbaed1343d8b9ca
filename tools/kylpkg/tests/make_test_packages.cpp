// Writes the files the tests of kylpkg work on, and the seeds of the package fuzzer, into the
// directory given (the current one by default): two image files, and packages made with the
// package writer, well formed and with one fault each. The fuzzer's seed corpus in
// fuzz/corpus/firmware_package_fuzz was made with it, without the image files:
//     make_test_packages fuzz/corpus/firmware_package_fuzz --packages-only
#include "deps/firmwareImageUtils/image_crc32.h"
#include "tools/kylpkg/file_bytes.h"
#include "tools/kylpkg/package_writer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kylpkg;

std::vector<uint8_t> patterned(std::size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(seed + i * 13 + (i >> 7));
    return bytes;
}

const std::vector<uint8_t> kImage0 = patterned(100, 1);
const std::vector<uint8_t> kImage1 = patterned(3000, 2);

std::string packageOf(std::vector<tPackageImage> images)
{
    tPackage package;
    package.version = "26.3.0f238";
    package.images = std::move(images);
    return writePackage(package);
}

tPackageImage imageOf(uint32_t target, const char* version, const std::vector<uint8_t>& bytes)
{
    tPackageImage image;
    image.target = target;
    image.version = version;
    image.bytes = bytes;
    return image;
}

std::string twoBlocks()
{
    return packageOf({imageOf(0, "1.2.3f45", kImage0), imageOf(7, "5", kImage1)});
}

// The FileCRC line made right again for a package whose later bytes were changed.
std::string withRefreshedCrc(const std::string& package)
{
    const std::size_t lineEnd = package.find("\r\n");
    const std::string rest = package.substr(lineEnd + 2);
    const uint32_t crc = nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::imageCrc32(
        reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    return "FileCRC::" + std::to_string(crc) + "\r\n" + rest;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first block's own ByteCount (the payload's length) set to value.
std::string withFirstByteCount(std::string package, const std::string& value)
{
    const std::string key = "HardwareTarget::card\r\nByteCount::";
    const std::size_t at = package.find(key) + key.size();
    package.replace(at, package.find("\r\n", at) - at, value);
    return withRefreshedCrc(package);
}

// The first occurrence of from in the payload of block index replaced by to, with the block's
// ByteCount fitted to its new length.
std::string withBlockEdit(std::string package, int index, const std::string& from,
                          const std::string& to)
{
    const std::string key = "HardwareTarget::card\r\nByteCount::";
    std::size_t block = package.find(key);
    for (int i = 0; i < index; ++i)
        block = package.find(key, block + 1);
    const std::size_t number = block + key.size();
    const std::size_t numberEnd = package.find("\r\n", number);
    const std::size_t payload = package.find("\r\n\r\n", number) + 4;
    const std::size_t length = std::stoul(package.substr(number, numberEnd - number));
    const std::size_t at = package.find(from, payload);
    if (at == std::string::npos || at + from.size() > payload + length) return package;
    package.replace(at, from.size(), to);
    package.replace(number, numberEnd - number, std::to_string(length + to.size() - from.size()));
    return withRefreshedCrc(package);
}

struct tNamedFile {
    const char* name;
    std::string bytes;
};

std::vector<tNamedFile> files()
{
    const std::string good = twoBlocks();
    const std::string one = packageOf({imageOf(3, "1.0.0f1", kImage0)});
    return {
        {"image0.bin", std::string(kImage0.begin(), kImage0.end())},
        {"image1.bin", std::string(kImage1.begin(), kImage1.end())},
        {"good_one_block.pkg", one},
        {"good_two_blocks.pkg", good},
        {"refused_header.pkg", withRefreshedCrc(replaced(good, "FileFormat::4", "FileFormat::3"))},
        {"crc_mismatch.pkg", replaced(good, "FileCRC::", "FileCRC::1")},
        {"no_version.pkg", withRefreshedCrc(replaced(good, "PackageVersion::", "Package::"))},
        // One Base64 character of the second image changed: its CRC no longer matches.
        {"bad_block.pkg", withBlockEdit(good, 1, "\r\n\r\nA", "\r\n\r\nB")},
        {"ignored_block.pkg", withRefreshedCrc(good + "\r\nHardwareTarget::card\r\nByteCount::5")},
        {"ending_on_payload.pkg", withRefreshedCrc(one.substr(0, one.size() - 2))},
        {"bytecount_zero.pkg", withFirstByteCount(one, "0")},
        {"bytecount_wrap.pkg", withFirstByteCount(good, "4294967200")},
        {"wrong_update_type.pkg", withBlockEdit(good, 1, "\"FWUpdate\"", "FWUpdate")},
        {"wrong_header_version.pkg",
         withBlockEdit(good, 0, "HeaderVersion::1", "HeaderVersion::2")},
        // The sub-header's empty line gone: the text would start after the payload's end.
        {"missing_empty_line.pkg", withBlockEdit(good, 0, "\r\n\r\n", "\r\n")},
        {"length_mismatch.pkg", withBlockEdit(good, 1, "ByteCount::3000", "ByteCount::2999")},
        {"header_bytecount.pkg", withRefreshedCrc(replaced(good, "FileFormat::4\r\n",
                                                           "FileFormat::4\r\nByteCount::2\r\n"))},
    };
}

} // namespace

int main(int argc, char** argv)
{
    const std::string directory = argc > 1 ? std::string(argv[1]) + "/" : "";
    const bool packagesOnly = argc > 2 && std::string(argv[2]) == "--packages-only";
    for (const tNamedFile& file : files()) {
        if (packagesOnly && std::string(file.name).ends_with(".bin")) continue;
        std::string error;
        if (!writeFileBytes(directory + file.name, file.bytes, error)) {
            std::fprintf(stderr, "make_test_packages: cannot write '%s%s': %s\n", directory.c_str(),
                         file.name, error.c_str());
            return 1;
        }
    }
    return 0;
}
