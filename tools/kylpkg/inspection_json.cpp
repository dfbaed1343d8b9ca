/*
 * Builds one JSON object from a tInspection and writes it indented, followed by a line feed. Small
 * functions each turn one part (a status, a header value, the header, a block) into a Json value,
 * and writeInspectionJson joins them with the walk's end and the verdict on an update. Members
 * that mean something only in some cases, such as endOffset or decodedLength, are left out in the
 * others, so a script has to test whether they are there. The ordered Json type keeps members in
 * the order they are added.
 */
#include "inspection_json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kylpkg {

namespace {

using Json = nlohmann::ordered_json;

Json statusJson(const fw::tPlatStatus& status)
{
    // Each inner pair starts with a string, which makes nlohmann::json read the outer braces as an
    // object and not as an array; the other functions here rely on the same rule.
    Json json = {{"code", status.code}, {"meaning", statusMeaning(status.code)}};
    if (status.code != 0) {
        json["file"] = std::string(status.file);
        json["line"] = status.line;
    }
    return json;
}

// The result has one of two shapes, told apart by "read": a status when the value could not be
// read, its text when it could.
Json valueJson(const fw::tHeaderValue& value)
{
    if (!value.read()) return {{"read", false}, {"status", statusJson(value.status)}};
    return {{"read", true}, {"text", printable(value.text)}};
}

Json headerJson(const fw::tPackageHeaderCheck& header)
{
    // Made an array explicitly: a default Json would be written as null, not as [], when no
    // refusal bit is set.
    Json refusals = Json::array();
    // Several bits can be set at once, and each one adds its name in the order of this table. A
    // new refusal bit needs a row here, or the header shows as not accepted without that reason.
    const struct {
        uint32_t bit;
        const char* name;
    } kRefusals[] = {{fw::kHeaderImageTooLarge, "imageTooLarge"},
                     {fw::kHeaderValueUnreadable, "valueUnreadable"},
                     {fw::kHeaderFormatTooLow, "formatTooLow"},
                     {fw::kHeaderModelMissing, "modelMissing"},
                     {fw::kHeaderCrcMismatch, "crcMismatch"},
                     {fw::kHeaderVersionMalformed, "versionMalformed"}};
    for (const auto& refusal : kRefusals)
        if (header.refusals & refusal.bit) refusals.push_back(refusal.name);
    // FileCRC and fileCrc are two members that differ only in case, as are PackageVersion and
    // packageVersion: the first of each pair holds the text or its status, the second the number.
    // The numbers are written even when the text could not be read, so "read" has to be looked at
    // first.
    return {{"accepted", header.accepted()},
            {"refusals", refusals},
            {"FileCRC", valueJson(header.fileCrcValue)},
            {"fileCrc", header.fileCrc},
            {"computedCrc", header.computedCrc},
            {"FileFormat", valueJson(header.formatValue)},
            {"format", header.format},
            {"SupportedModelList", valueJson(header.modelsValue)},
            {"PackageVersion", valueJson(header.versionValue)},
            {"packageVersion", header.packageVersion}};
}

// Short names for scripts to compare with, kept apart from the sentences of verdictMeaning, which
// can be reworded without changing these.
const char* verdictName(fw::eBlockVerdict verdict)
{
    switch (verdict) {
    case fw::eBlockVerdict::loaded:
        return "loaded";
    case fw::eBlockVerdict::wrongHeaderVersion:
        return "wrongHeaderVersion";
    case fw::eBlockVerdict::wrongUpdateType:
        return "wrongUpdateType";
    case fw::eBlockVerdict::textOutsidePayload:
        return "textOutsidePayload";
    case fw::eBlockVerdict::emptyText:
        return "emptyText";
    case fw::eBlockVerdict::decodedTooLong:
        return "decodedTooLong";
    case fw::eBlockVerdict::lengthMismatch:
        return "lengthMismatch";
    case fw::eBlockVerdict::crcMismatch:
        return "crcMismatch";
    }
    return "unknown";
}

Json blockJson(const fw::tImageBlock& block)
{
    // The index is shifted to count from one, as in the text report: index 0 becomes block 1.
    // ByteCount is the length stated for the decoded image, while roomByteCount is the separate
    // byteCount field.
    Json json = {{"index", block.index + 1},
                 {"verdict", verdictName(block.verdict)},
                 {"searchStart", block.searchStart},
                 {"payload", block.payload},
                 {"text", block.text},
                 {"end", block.end},
                 {"roomByteCount", block.byteCount},
                 {"ImageTarget", block.target},
                 {"Version", printable(block.versionText)},
                 {"version", block.version},
                 {"HeaderVersion", block.headerVersion},
                 {"UpdateType", printable(block.updateType)},
                 {"ByteCount", block.statedLength},
                 {"CRC", block.statedCrc}};
    // The flag has to decide this, not block.bytes: the collector has set that pointer to null in
    // every block, decoded or not.
    if (block.decoded) {
        json["decodedLength"] = block.length;
        json["computedCrc"] = block.computedCrc;
    }
    return json;
}

const char* endName(fw::eWalkEnd end)
{
    switch (end) {
    case fw::eWalkEnd::noFurtherBlock:
        return "noFurtherBlock";
    case fw::eWalkEnd::blockRefused:
        return "blockRefused";
    case fw::eWalkEnd::imageTooLarge:
        return "imageTooLarge";
    case fw::eWalkEnd::outOfMemory:
        return "outOfMemory";
    }
    return "unknown";
}

} // namespace

void writeInspectionJson(const tInspection& inspection, std::ostream& out)
{
    // An array from the start, so a package without a block gives [] and not null.
    Json blocks = Json::array();
    for (const fw::tImageBlock& block : inspection.blocks)
        blocks.push_back(blockJson(block));
    Json walk = {{"end", endName(inspection.walk.end)},
                 {"loaded", inspection.walk.loaded},
                 {"succeeded", inspection.walk.succeeded()},
                 {"status", statusJson(inspection.walk.status)}};
    // Written also when no block was loaded, since a walk that finds nothing ends the same way;
    // "succeeded" tells the two apart.
    if (inspection.walk.end == fw::eWalkEnd::noFurtherBlock)
        walk["endOffset"] = inspection.walk.endOffset;
    Json update = {{"succeeds", inspection.updateSucceeds()}};
    if (inspection.ignoredBlock) update["ignoredBlockAt"] = inspection.ignoredBlockAt;
    const Json report = {{"size", inspection.size}, {"header", headerJson(inspection.header)},
                         {"blocks", blocks},        {"walk", walk},
                         {"update", update},        {"exitCode", int(inspection.exitCode())}};
    // dump throws on text that is not valid UTF-8. The header texts, Version and UpdateType come
    // straight from the package and may hold any byte, which is why they went through printable
    // first.
    out << report.dump(2) << '\n';
}

} // namespace kylpkg
