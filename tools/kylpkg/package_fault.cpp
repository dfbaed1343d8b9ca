/*
 * Inspects a package and words its first failure as one sentence, or returns an empty string when
 * an update would succeed. The header is judged before the walk, as in the text report's verdict,
 * so a refused header hides a refused block. The sentences copy what they quote from the package,
 * so the result does not depend on the bytes afterwards.
 */
#include "package_fault.h"

#include "inspection.h"

namespace kylpkg {

namespace {

// The first header value that fails, with what is wrong with it.
std::string headerFault(const fw::tPackageHeaderCheck& header)
{
    // Comes first because no value of such a package was read, and the loop below would blame the
    // first of them instead.
    if (header.refusals & fw::kHeaderImageTooLarge)
        return "the package is larger than 4 GiB - 1 bytes";
    for (const fw::tHeaderValue* value :
         {&header.fileCrcValue, &header.formatValue, &header.modelsValue, &header.versionValue})
        if (!value->read())
            return std::string("its header value ") + (value->key ? value->key : "?") +
                   " cannot be read: " + statusMeaning(value->status.code);
    // From here on every value has been read, so its text can be quoted. When several bits are
    // set, the order of these tests decides which one is reported.
    if (header.refusals & fw::kHeaderCrcMismatch)
        return "its FileCRC:: " + printable(header.fileCrcValue.text) +
               " differs from the CRC of the bytes after it, " + std::to_string(header.computedCrc);
    if (header.refusals & fw::kHeaderFormatTooLow)
        return "its FileFormat:: " + printable(header.formatValue.text) + " is below " +
               std::to_string(fw::kLowestFileFormat);
    if (header.refusals & fw::kHeaderModelMissing)
        return "its SupportedModelList:: " + printable(header.modelsValue.text) + " lacks \"" +
               fw::kModelKx16 + "\"";
    // Returned without testing a bit, so this function must only be called for a refused header,
    // and a new refusal bit needs its own test above this line.
    return "its PackageVersion:: " + printable(header.versionValue.text) + " is not a version";
}

} // namespace

std::string packageFault(const std::vector<uint8_t>& bytes)
{
    const tInspection inspection = inspectPackage(bytes, bytes.size());
    if (!inspection.header.accepted()) return headerFault(inspection.header);
    const fw::tBlockWalkReport& walk = inspection.walk;
    switch (walk.end) {
    case fw::eWalkEnd::noFurtherBlock:
        // An ignored block after the last one is not a fault here, as the update still succeeds.
        if (walk.loaded > 0) return {};
        return std::string("no image block frames: ") + statusMeaning(walk.status.code);
    case fw::eWalkEnd::blockRefused: {
        std::string where = "its block " + std::to_string(walk.loaded + 1);
        // The walk passes on refused blocks too and ends at the first, so the last one collected
        // is the refused one. The test is needed because back() on an empty vector is undefined.
        if (!inspection.blocks.empty())
            where +=
                " (payload at offset " + std::to_string(inspection.blocks.back().payload) + ")";
        return where + " is refused: " + verdictMeaning(walk.refusal);
    }
    case fw::eWalkEnd::imageTooLarge:
        return "the package is larger than 4 GiB - 1 bytes";
    case fw::eWalkEnd::outOfMemory:
        return "there was no memory left to read it";
    }
    return {};
}

} // namespace kylpkg
