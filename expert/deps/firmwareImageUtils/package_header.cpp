#include "package_header.h"

#include "decimal_scan.h"
#include "header_value.h"
#include "image_crc32.h"
#include "version_text.h"

#include <initializer_list>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

constexpr uint64_t kLargestImage = UINT32_MAX;
// "FileCRC::" and the CR LF that ends its line: the CRC covers what follows.
constexpr uint64_t kFileCrcLineFrame = 11;

void readValue(tHeaderValue& value, const char* key, const uint8_t* data, uint32_t size) noexcept
{
    value.key = key;
    getHeaderValue(data, size, key, value.text, value.status);
}

const uint8_t* bytesOf(const std::string& text) noexcept
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

} // namespace

tPackageHeaderCheck checkPackageHeaderValues(const uint8_t* data, uint64_t size) noexcept
{
    tPackageHeaderCheck check;
    if (size > kLargestImage) {
        check.refusals = kHeaderImageTooLarge;
        return check;
    }
    const uint32_t size32 = uint32_t(size);
    // Each value is read on its own so that every one can be reported; the shared status is the
    // first failure among them, as if one status had gone through all four reads.
    readValue(check.fileCrcValue, "FileCRC::", data, size32);
    readValue(check.formatValue, "FileFormat::", data, size32);
    readValue(check.modelsValue, "SupportedModelList::", data, size32);
    readValue(check.versionValue, "PackageVersion::", data, size32);
    for (const tHeaderValue* value :
         {&check.fileCrcValue, &check.formatValue, &check.modelsValue, &check.versionValue})
        check.status.merge(value->status);
    if (check.status.isError()) check.refusals |= kHeaderValueUnreadable;

    const std::string& crcText = check.fileCrcValue.text;
    check.fileCrc = scanUnsignedLong(bytesOf(crcText), bytesOf(crcText) + crcText.size()).value;

    const std::string& formatText = check.formatValue.text;
    check.format =
        uint32_t(scanInteger(bytesOf(formatText), bytesOf(formatText) + formatText.size()));
    if (check.formatValue.read() && check.format < kLowestFileFormat)
        check.refusals |= kHeaderFormatTooLow;

    if (check.modelsValue.read() &&
        std::string_view(check.modelsValue.text).find(kModelKx16) == std::string_view::npos)
        check.refusals |= kHeaderModelMissing;

    check.packageVersion = parseVersion(check.versionValue.text);
    // A version that packs to 0 is malformed, and would compare equal to a card whose version
    // cannot be read.
    if (check.versionValue.read() && check.packageVersion == 0)
        check.refusals |= kHeaderVersionMalformed;
    return check;
}

tByteRange fileCrcRange(const tPackageHeaderCheck& check, const uint8_t* data,
                        uint64_t size) noexcept
{
    if (data == nullptr || (check.refusals & kHeaderImageTooLarge) != 0) return {};
    const uint64_t begin = kFileCrcLineFrame + check.fileCrcValue.text.size();
    return begin < size ? tByteRange{begin, size} : tByteRange{};
}

void checkFileCrc(tPackageHeaderCheck& check, uint32_t computedCrc) noexcept
{
    if ((check.refusals & kHeaderImageTooLarge) != 0) return;
    check.computedCrc = computedCrc;
    if (check.fileCrcValue.read() && check.computedCrc != check.fileCrc)
        check.refusals |= kHeaderCrcMismatch;
}

tPackageHeaderCheck checkPackageHeader(const uint8_t* data, uint64_t size) noexcept
{
    tPackageHeaderCheck check = checkPackageHeaderValues(data, size);
    const tByteRange range = fileCrcRange(check, data, size);
    const uint32_t computed =
        range.begin < range.end
            ? imageCrc32(data + range.begin, std::size_t(range.end - range.begin))
            : 0;
    checkFileCrc(check, computed);
    return check;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
