// Small packages for the readers' tests, written out byte by byte, and the two faces of the block
// walk run side by side.
#pragma once

#include "deps/firmwareImageUtils/image_block_walk.h"
#include "deps/firmwareImageUtils/image_crc32.h"
#include "deps/firmwareImageUtils/package_check.h"
#include "deps/firmwareImageUtils/package_header.h"

#include "confixcpp/hresult_exception.h"
#include "status/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace firmware_test {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

// The package's bytes in a buffer of exactly their size, so that AddressSanitizer sees any read
// past the end (a std::string has a NUL and often more room behind its bytes).
inline std::vector<uint8_t> exactBytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The FileCRC line for what follows it, and that.
inline std::string withFileCrc(std::string_view rest)
{
    const uint32_t crc = imageCrc32(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    return "FileCRC::" + std::to_string(crc) + "\r\n" + std::string(rest);
}

// A package header the walk passes over (it checks nothing of it).
constexpr std::string_view kHeader = "FileCRC::1\r\nFileFormat::4\r\n"
                                     "SupportedModelList::QV PCIe-KX16\r\n"
                                     "PackageVersion::1.0.0f1\r\n";

// The sub-header lines of a block for the image "Man" (Base64 "TWFu", CRC 555286287), with any
// line replaced.
struct SubHeader {
    std::string version = "1.0.0f1";
    std::string headerVersion = "1";
    std::string target = "3";
    std::string updateType = "\"FWUpdate\"";
    std::string length = "3";
    std::string crc = "555286287";

    std::string lines() const
    {
        return "Version::" + version + "\r\nHeaderVersion::" + headerVersion +
               "\r\nImageTarget::" + target + "\r\nUpdateType::" + updateType +
               "\r\nByteCount::" + length + "\r\nCRC::" + crc + "\r\n";
    }
};

// A payload: sub-header lines, the empty line, the text.
inline std::string payloadOf(const SubHeader& subHeader, std::string_view text = "TWFu\r\n")
{
    return subHeader.lines() + "\r\n" + std::string(text);
}

// A block after the empty line that precedes it, its ByteCount the payload's length.
inline std::string blockOf(std::string_view payload)
{
    return "\r\nHardwareTarget::card\r\nByteCount::" + std::to_string(payload.size()) + "\r\n\r\n" +
           std::string(payload);
}

inline std::string goodBlock()
{
    return blockOf(payloadOf(SubHeader{}));
}

struct LoadedBlock {
    uint32_t target;
    uint32_t version;
    std::vector<uint8_t> bytes;
    bool operator==(const LoadedBlock&) const = default;
};

// What the expert's face did: the blocks it handed on, and how it ended.
struct LoadOutcome {
    std::vector<LoadedBlock> loaded;
    bool threw = false;
    int32_t code = 0;     // the exception's code: a result code or a status code
    bool hresult = false; // a confixcpp::HResultException rather than a qverr::Exception
};

inline LoadOutcome loadAll(const std::vector<uint8_t>& package, std::optional<uint64_t> size = {})
{
    LoadOutcome outcome;
    try {
        loadImageBlocks(package.data(), size.value_or(package.size()),
                        [&](const tImageBlock& block) {
                            outcome.loaded.push_back(
                                {block.target, block.version,
                                 std::vector<uint8_t>(block.bytes, block.bytes + block.length)});
                        });
    } catch (const confixcpp::HResultException& e) {
        outcome.threw = true;
        outcome.hresult = true;
        outcome.code = e.code();
    } catch (const qverr::Exception& e) {
        outcome.threw = true;
        outcome.code = e.code();
    }
    return outcome;
}

// What the tools' face reported, with every block it showed.
struct InspectOutcome {
    tBlockWalkReport report;
    std::vector<tImageBlock> blocks; // their bytes are gone once the walk ends
    std::vector<LoadedBlock> loaded;
};

inline InspectOutcome inspectAll(const std::vector<uint8_t>& package,
                                 std::optional<uint64_t> size = {})
{
    struct Collector final : iImageBlockVisitor {
        InspectOutcome* outcome;
        void visit(const tImageBlock& block) override
        {
            outcome->blocks.push_back(block);
            if (block.verdict == eBlockVerdict::loaded)
                outcome->loaded.push_back(
                    {block.target, block.version,
                     std::vector<uint8_t>(block.bytes, block.bytes + block.length)});
        }
    } collector;
    InspectOutcome outcome;
    collector.outcome = &outcome;
    outcome.report = inspectImageBlocks(package.data(), size.value_or(package.size()), collector);
    return outcome;
}

// Both faces on one package must agree on the blocks handed on and on success; a walk that
// fails with a status throws the status the report holds.
inline void expectFacesAgree(const LoadOutcome& load, const InspectOutcome& inspect)
{
    EXPECT_EQ(load.loaded, inspect.loaded);
    EXPECT_EQ(!load.threw, inspect.report.succeeded());
    EXPECT_EQ(inspect.report.loaded, uint32_t(inspect.loaded.size()));
    if (load.threw && !load.hresult) {
        EXPECT_EQ(load.code, inspect.report.status.code);
    }
}

// What a visitor can tell of a block: where it lies, what it decoded to and its verdict.
struct VisitedBlock {
    uint32_t index, payload, text, end, length, computedCrc;
    eBlockVerdict verdict;
    bool operator==(const VisitedBlock&) const = default;
};

struct VisitRecorder final : iImageBlockVisitor {
    std::vector<VisitedBlock> visited;
    void visit(const tImageBlock& b) override
    {
        visited.push_back({b.index, b.payload, b.text, b.end, b.length, b.computedCrc, b.verdict});
    }
};

// The one-pass check answers what the header check and the inspecting walk answer one after the
// other, and shows the same blocks.
inline ::testing::AssertionResult onePassAgrees(const std::vector<uint8_t>& package,
                                                std::optional<uint64_t> size = {})
{
    const uint64_t packageSize = size.value_or(package.size());
    const tPackageHeaderCheck header = checkPackageHeader(package.data(), packageSize);
    VisitRecorder walked;
    const tBlockWalkReport walk = inspectImageBlocks(package.data(), packageSize, walked);
    VisitRecorder checked;
    const tPackageCheck onePass = checkPackage(package.data(), packageSize, checked);
    const tPackageHeaderCheck& h = onePass.header;
    if (h.refusals != header.refusals || h.computedCrc != header.computedCrc ||
        h.fileCrc != header.fileCrc || h.format != header.format ||
        h.packageVersion != header.packageVersion || h.status.code != header.status.code)
        return ::testing::AssertionFailure()
               << "the header check differs: refusals " << h.refusals << " for " << header.refusals
               << ", CRC " << h.computedCrc << " for " << header.computedCrc;
    const tBlockWalkReport& w = onePass.walk;
    if (w.end != walk.end || w.loaded != walk.loaded || w.endOffset != walk.endOffset ||
        w.refusal != walk.refusal || w.status.code != walk.status.code)
        return ::testing::AssertionFailure() << "the walk ends otherwise";
    if (checked.visited != walked.visited)
        return ::testing::AssertionFailure() << "the walk shows other blocks";
    return ::testing::AssertionSuccess();
}

} // namespace firmware_test
