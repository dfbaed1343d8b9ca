#include "inspection.h"

#include "deps/firmwareImageUtils/find_key.h"
#include "deps/firmwareImageUtils/image_status_codes.h"
#include "deps/firmwareImageUtils/package_check.h"

#include "status/platform_codes.h"

#include <cstdio>

namespace kylpkg {

namespace {

// Appends to the caller's vector through a reference, so the vector must outlive the walk and
// holds the blocks in the order they were visited.
class cCollector final : public fw::iImageBlockVisitor {
public:
    explicit cCollector(std::vector<fw::tImageBlock>& blocks) : m_blocks(blocks) {}

    void visit(const fw::tImageBlock& block) override
    {
        m_blocks.push_back(block);
        m_blocks.back().bytes = nullptr; // gone once the walk moves on
    }

private:
    std::vector<fw::tImageBlock>& m_blocks;
};

// The largest size that the cast to uint32_t in inspectPackage keeps as it is: one more,
// 4294967296, would become 0.
constexpr uint64_t kLargestPackage = UINT32_MAX;

} // namespace

eExitCode tInspection::exitCode() const noexcept
{
    // A refusal outranks an ignored block: with a refused header the walk can still succeed and
    // set ignoredBlock.
    if (!updateSucceeds()) return kExitRefused;
    return ignoredBlock ? kExitIgnoredBlock : kExitSuccess;
}

tInspection inspectPackage(const std::vector<uint8_t>& bytes, uint64_t size)
{
    tInspection inspection;
    inspection.size = size;
    // A package beyond 32 bits is refused before anything is read: its bytes are not at hand.
    const uint8_t* data = size > kLargestPackage ? nullptr : bytes.data();
    // The header check and the walk in one pass over the bytes.
    cCollector collector(inspection.blocks);
    const fw::tPackageCheck check = fw::checkPackage(data, size, collector);
    inspection.header = check.header;
    inspection.walk = check.walk;
    if (inspection.walk.succeeded()) {
        fw::tPlatStatus status;
        const uint32_t at = fw::findKey(data, uint32_t(size), inspection.walk.endOffset,
                                        "HardwareTarget::", status);
        inspection.ignoredBlock = !status.isError();
        inspection.ignoredBlockAt = at;
    }
    return inspection;
}

const char* statusMeaning(int32_t code)
{
    switch (code) {
    case 0:
        return "no error";
    case fw::kImageErrMalformed:
        return "a key, a line end, an empty line or a payload bound is missing";
    case fw::kImageErrBadByteCount:
        return "a ByteCount value is not a number";
    case qverr::qvplaterr_invalidParameter:
        return "no data, or an empty Base64 text";
    case qverr::qvplaterr_memoryFull:
        return "out of memory";
    default:
        return "an unknown status";
    }
}

const char* verdictMeaning(fw::eBlockVerdict verdict)
{
    // There is no default label, so a compiler that checks enum switches can point out a verdict
    // added later.
    switch (verdict) {
    case fw::eBlockVerdict::loaded:
        return "loaded";
    case fw::eBlockVerdict::wrongHeaderVersion:
        return "its HeaderVersion is not 1";
    case fw::eBlockVerdict::wrongUpdateType:
        return "its UpdateType is not \"FWUpdate\" in quotes";
    case fw::eBlockVerdict::textOutsidePayload:
        return "its Base64 text would start after its payload's end (no empty line ends its "
               "sub-header within the payload)";
    case fw::eBlockVerdict::emptyText:
        return "its Base64 text is empty";
    case fw::eBlockVerdict::decodedTooLong:
        return "its text decodes to more bytes than its ByteCount allows";
    case fw::eBlockVerdict::lengthMismatch:
        return "its decoded length differs from its stated ByteCount";
    case fw::eBlockVerdict::crcMismatch:
        return "the CRC of its decoded bytes differs from its stated CRC";
    }
    return "an unknown refusal";
}

std::string printable(std::string_view text)
{
    constexpr std::size_t kShown = 80;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // A plain char may be signed; without the cast a byte such as 0xFF could reach snprintf as
        // a negative int and print as FFFFFFFF, cut short by the buffer.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too (as \x5C), so a \x in the result always stands for an
        // escaped byte and not for text of the package.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown.push_back(char(c));
        } else {
            // A backslash, an x, two digits and the closing null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown.append(escaped);
        }
    }
    // The limit counts bytes of the input, not of the result: 80 line feeds become 320 characters.
    if (text.size() > kShown) shown.append("...");
    return shown;
}

} // namespace kylpkg
