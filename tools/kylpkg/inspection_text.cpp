/*
 * Prints a tInspection line by line: the size, the header values, each block, how the walk ended
 * and the verdict on an update. The refusal bits of the header decide which value's line carries a
 * fault. The walk's end and the verdict are separate lines because the walk can succeed while the
 * header is refused. Texts taken from the package go through printable, so a control byte in them
 * cannot break the line layout.
 */
#include "inspection_text.h"

#include <cstdio>
#include <string>

namespace kylpkg {

namespace {

std::string hex(uint32_t value)
{
    // Room for 0x, eight digits and the closing null; the padding gives 26 as 0x0000001A.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A header value's line: its text, what it reads as, and what is wrong with it, if anything.
void writeValue(std::ostream& out, const char* name, const fw::tHeaderValue& value,
                const std::string& reading, const char* fault)
{
    out << "  " << name << ": ";
    // An unread value has neither a reading nor a fault to show, so its line ends with the status.
    if (!value.read()) {
        out << "not read: " << statusMeaning(value.status.code) << '\n';
        return;
    }
    out << printable(value.text);
    // An empty reading leaves the parentheses out; FileFormat and SupportedModelList pass one, as
    // their text already says it all.
    if (!reading.empty()) out << " (" << reading << ')';
    if (fault != nullptr) out << ": " << fault;
    out << '\n';
}

void writeHeader(std::ostream& out, const fw::tPackageHeaderCheck& header)
{
    // No value was read from such a package, so the four lines below would have nothing to show.
    if (header.refusals & fw::kHeaderImageTooLarge) {
        out << "header: refused: the package is larger than 4 GiB - 1 bytes and was not read\n";
        return;
    }
    out << "header: " << (header.accepted() ? "accepted" : "refused") << '\n';
    const uint32_t refused = header.refusals;
    // The computed CRC is shown in decimal, the form in which the package writer puts FileCRC, so
    // the two can be compared by eye. Each line tests its own bit, since several may be set.
    writeValue(out, "FileCRC", header.fileCrcValue,
               "computed " + std::to_string(header.computedCrc),
               refused & fw::kHeaderCrcMismatch ? "differs from the computed CRC" : nullptr);
    // The 4 here and the model name below are written out, while package_fault.cpp takes them from
    // kLowestFileFormat and kModelKx16; the texts have to follow when those constants change.
    writeValue(out, "FileFormat", header.formatValue, "",
               refused & fw::kHeaderFormatTooLow ? "below 4" : nullptr);
    writeValue(out, "SupportedModelList", header.modelsValue, "",
               refused & fw::kHeaderModelMissing ? "lacks \"QV PCIe-KX16\"" : nullptr);
    writeValue(out, "PackageVersion", header.versionValue, hex(header.packageVersion),
               refused & fw::kHeaderVersionMalformed ? "not a version" : nullptr);
}

void writeBlock(std::ostream& out, const fw::tImageBlock& block)
{
    out << "block " << block.index + 1 << ": ";
    if (block.verdict == fw::eBlockVerdict::loaded) {
        out << "loaded\n";
    } else {
        // A refused block goes on to print its fields like a loaded one, so the value behind the
        // refusal can be seen below the reason.
        out << "refused: " << verdictMeaning(block.verdict) << '\n';
    }
    out << "  offsets: payload " << block.payload << ", text " << block.text << ", end "
        << block.end << '\n';
    out << "  ImageTarget: " << block.target << '\n';
    out << "  Version: " << printable(block.versionText) << " (" << hex(block.version) << ")\n";
    out << "  HeaderVersion: " << block.headerVersion << '\n';
    out << "  UpdateType: " << printable(block.updateType) << '\n';
    out << "  ByteCount: " << block.statedLength;
    // Sets the stated length beside the real one: 2999 stated and 3000 decoded print as
    // "ByteCount: 2999 (decoded 3000)". Without decoded bytes there is nothing to compare.
    if (block.decoded) out << " (decoded " << block.length << ')';
    out << '\n';
    out << "  CRC: " << block.statedCrc;
    if (block.decoded) out << " (computed " << block.computedCrc << ')';
    out << '\n';
}

void writeWalk(std::ostream& out, const tInspection& inspection)
{
    const fw::tBlockWalkReport& walk = inspection.walk;
    out << "blocks: ";
    switch (walk.end) {
    case fw::eWalkEnd::noFurtherBlock:
        // Finding no further block is how a good walk ends as well; it is a failure only when
        // nothing was loaded before, and then the status tells why.
        if (walk.loaded == 0) {
            out << "none: no block frames (" << statusMeaning(walk.status.code) << ")\n";
        } else {
            out << walk.loaded << " loaded; no further block from offset " << walk.endOffset
                << '\n';
        }
        break;
    case fw::eWalkEnd::blockRefused:
        // The refused block is the one after those loaded: with 2 loaded, block 3 is named.
        out << walk.loaded << " loaded, then block " << walk.loaded + 1 << " refused\n";
        break;
    case fw::eWalkEnd::imageTooLarge:
        out << "not read: the package is larger than 4 GiB - 1 bytes\n";
        break;
    case fw::eWalkEnd::outOfMemory:
        out << walk.loaded << " loaded, then out of memory\n";
        break;
    }
}

void writeVerdict(std::ostream& out, const tInspection& inspection)
{
    out << "update: ";
    // The first failing test decides the line, header before walk before ignored block. With a
    // refused header and a refused block, only the header is named here; the block's reason stands
    // in its own entry above.
    if (!inspection.header.accepted()) {
        out << "refused: the header fails its checks\n";
    } else if (!inspection.walk.succeeded()) {
        if (inspection.walk.end == fw::eWalkEnd::blockRefused) {
            out << "would fail at block " << inspection.walk.loaded + 1 << ": "
                << verdictMeaning(inspection.walk.refusal) << '\n';
        } else {
            out << "would fail: no block could be loaded\n";
        }
    } else if (inspection.ignoredBlock) {
        // Reached only when the header and the walk are both good, so this is a warning about a
        // package that still counts as a success.
        out << "would succeed, but the bytes from offset " << inspection.ignoredBlockAt
            << " look like a block that does not frame: the update passes over them\n";
    } else {
        out << "would succeed\n";
    }
}

} // namespace

void writeInspectionText(const tInspection& inspection, std::ostream& out)
{
    out << "package: " << inspection.size << " bytes\n";
    writeHeader(out, inspection.header);
    for (const fw::tImageBlock& block : inspection.blocks)
        writeBlock(out, block);
    writeWalk(out, inspection);
    writeVerdict(out, inspection);
}

} // namespace kylpkg
