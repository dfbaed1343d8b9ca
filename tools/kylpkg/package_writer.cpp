/*
 * Builds a package in memory from the inside out: an image becomes Base64 text below its
 * sub-header, that payload goes into a block that states its length, and the FileCRC line is made
 * last over everything that follows it. The order matters, because each length and CRC covers
 * bytes that must no longer change. Lines end in CR LF, and an empty line closes each group of
 * keys. The caller's texts are checked for line breaks and otherwise written unchanged.
 */
#include "package_writer.h"

#include "deps/firmwareImageUtils/image_crc32.h"

#include <stdexcept>
#include <string_view>

namespace kylpkg {

namespace {

using nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::imageCrc32;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kCharactersPerLine = 76;

// A lone CR or a lone LF is refused as well, not just the pair; what names the offending text in
// the message.
void requireOneLine(const std::string& text, const char* what)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument(std::string(what) + " must not contain a line break");
}

void appendLine(std::string& out, std::string_view key, std::string_view value)
{
    out.append(key).append(value).append(kLineEnd);
}

uint32_t crcOf(std::string_view text)
{
    return imageCrc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The block's payload: the sub-header, its empty line and the image's Base64 text.
std::string payloadOf(const tPackageImage& image)
{
    std::string payload;
    appendLine(payload, "Version::", image.version);
    appendLine(payload, "HeaderVersion::", "1");
    appendLine(payload, "ImageTarget::", std::to_string(image.target));
    appendLine(payload, "UpdateType::", "\"FWUpdate\"");
    // This is the length of the image itself, while the block's own ByteCount covers the whole
    // payload. An image of 3000 bytes states 3000 here, but its text takes 4106: 4000 characters
    // and 53 line ends.
    appendLine(payload, "ByteCount::", std::to_string(image.bytes.size()));
    // Taken over the image's bytes, not over their Base64 text, so it can be checked only after
    // decoding.
    appendLine(payload,
               "CRC::", std::to_string(imageCrc32(image.bytes.data(), image.bytes.size())));
    payload.append(kLineEnd);
    payload.append(encodeBase64Lines(image.bytes.data(), image.bytes.size()));
    return payload;
}

} // namespace

std::string encodeBase64Lines(const uint8_t* bytes, std::size_t length)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each group of three bytes, the last one rounded up, gives four characters: 100 bytes make 34
    // groups and 136 characters, in lines of 76 and 60.
    const std::size_t characters = (length + 2) / 3 * 4;
    // Enough for every line end, at times one too many: 57 bytes fill exactly one line, but room
    // for two ends is reserved.
    text.reserve(characters + (characters / kCharactersPerLine + 1) * kLineEnd.size());
    std::size_t onLine = 0;
    auto put = [&](char c) {
        text.push_back(c);
        if (++onLine == kCharactersPerLine) {
            text.append(kLineEnd);
            onLine = 0;
        }
    };
    for (std::size_t i = 0; i < length; i += 3) {
        const std::size_t count = length - i < 3 ? length - i : 3;
        // Bytes missing from the last group stay zero, and = takes the place of the characters
        // they would have filled. The single byte 0x41 makes the group 0x410000, whose first two
        // values are both 16, so the text is QQ==.
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (count > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (count > 2) group |= bytes[i + 2];
        put(kAlphabet[group >> 18 & 0x3F]);
        put(kAlphabet[group >> 12 & 0x3F]);
        put(count > 1 ? kAlphabet[group >> 6 & 0x3F] : '=');
        put(count > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    // A full line has already been ended by put; only a shorter last line still needs its end. No
    // bytes at all give an empty text.
    if (onLine != 0) text.append(kLineEnd);
    return text;
}

std::string writePackage(const tPackage& package)
{
    requireOneLine(package.models, "the model list");
    requireOneLine(package.version, "the package version");
    // Everything after the FileCRC line, which the file's CRC covers.
    std::string body;
    appendLine(body, "FileFormat::", std::to_string(package.format));
    appendLine(body, "SupportedModelList::", package.models);
    appendLine(body, "PackageVersion::", package.version);
    for (const tPackageImage& image : package.images) {
        requireOneLine(image.hardwareTarget, "a hardware target");
        requireOneLine(image.version, "an image version");
        if (image.bytes.empty())
            throw std::invalid_argument("an image must hold at least one byte");
        const std::string payload = payloadOf(image);
        // Each block follows an empty line: the one that ends the header, or the separator that
        // keeps the previous payload off the end of the file.
        body.append(kLineEnd);
        appendLine(body, "HardwareTarget::", image.hardwareTarget);
        // Counts from the first byte of the sub-header, so the empty line added next is not part
        // of it.
        appendLine(body, "ByteCount::", std::to_string(payload.size()));
        body.append(kLineEnd);
        body.append(payload);
    }
    // The payload already ends its last line, so this makes an empty line after it; in a package
    // without images it closes the header instead.
    body.append(kLineEnd);
    std::string file;
    // The CRC starts after this line's own CR LF, so the line can be put in front without changing
    // what it covers.
    appendLine(file, "FileCRC::", std::to_string(crcOf(body)));
    file.append(body);
    return file;
}

} // namespace kylpkg
