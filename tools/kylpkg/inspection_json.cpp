#include "inspection_json.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kylpkg {

namespace {

using tJson = nlohmann::ordered_json;

tJson statusJson(const fw::tPlatStatus& status)
{
    tJson json = {{"code", status.code}, {"meaning", statusMeaning(status.code)}};
    if (status.code != 0) {
        json["file"] = std::string(status.file);
        json["line"] = status.line;
    }
    return json;
}

// A header value: its text when it was read (with what it reads as, where that is a number),
// why not otherwise. A package too large to read was never read at all.
tJson valueJson(const fw::tHeaderValue& value, bool tooLarge, const tJson& reading = nullptr)
{
    if (tooLarge) return {{"read", false}, {"reason", "the package was not read"}};
    if (!value.read()) return {{"read", false}, {"status", statusJson(value.status)}};
    tJson json = {{"read", true}, {"text", printable(value.text)}};
    if (!reading.is_null()) json["value"] = reading;
    return json;
}

tJson headerJson(const fw::tPackageHeaderCheck& header)
{
    const bool tooLarge = (header.refusals & fw::kHeaderImageTooLarge) != 0;
    tJson refusals = tJson::array();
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
    tJson fileCrc = valueJson(header.fileCrcValue, tooLarge, header.fileCrc);
    if (!tooLarge) fileCrc["computed"] = header.computedCrc;
    return {{"accepted", header.accepted()},
            {"refusals", refusals},
            {"fileCrc", fileCrc},
            {"fileFormat", valueJson(header.formatValue, tooLarge, header.format)},
            {"supportedModelList", valueJson(header.modelsValue, tooLarge)},
            {"packageVersion", valueJson(header.versionValue, tooLarge, header.packageVersion)}};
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

// A text between double quotes in the package, without them; quoted tells whether it had them.
std::string unquoted(std::string_view text, bool& quoted)
{
    quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    return printable(quoted ? text.substr(1, text.size() - 2) : text);
}

tJson blockJson(const fw::tImageBlock& block)
{
    bool quoted = false;
    const std::string updateType = unquoted(block.updateType, quoted);
    tJson json = {{"index", block.index + 1},
                  {"verdict", verdictName(block.verdict)},
                  {"searchStart", block.searchStart},
                  {"payloadOffset", block.payload},
                  {"textOffset", block.text},
                  {"endOffset", block.end},
                  {"roomByteCount", block.byteCount},
                  {"imageTarget", block.target},
                  {"version", {{"text", printable(block.versionText)}, {"value", block.version}}},
                  {"headerVersion", block.headerVersion},
                  {"updateType", updateType},
                  {"updateTypeQuoted", quoted},
                  {"byteCount", block.statedLength},
                  {"crc", block.statedCrc}};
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
    tJson blocks = tJson::array();
    for (const fw::tImageBlock& block : inspection.blocks)
        blocks.push_back(blockJson(block));
    tJson walk = {{"end", endName(inspection.walk.end)},
                  {"loaded", inspection.walk.loaded},
                  {"succeeded", inspection.walk.succeeded()}};
    if (inspection.walk.end == fw::eWalkEnd::noFurtherBlock)
        walk["endOffset"] = inspection.walk.endOffset;
    // The walk's status says why it failed; a walk that succeeded has nothing to say.
    if (!inspection.walk.succeeded()) walk["status"] = statusJson(inspection.walk.status);
    tJson update = {{"succeeds", inspection.updateSucceeds()}};
    if (inspection.ignoredBlock) update["ignoredBlockAt"] = inspection.ignoredBlockAt;
    const tJson report = {{"size", inspection.size}, {"header", headerJson(inspection.header)},
                          {"blocks", blocks},        {"walk", walk},
                          {"update", update},        {"exitCode", int(inspection.exitCode())}};
    out << report.dump(2) << '\n';
}

} // namespace kylpkg
