#include "image_block_walk.h"

#include "image_block_reader.h"

#include "confixcpp/exceptions.h"
#include "status/platform_codes.h"

#include <new>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

// Offsets and sizes of a package are 32-bit: a larger one is refused, never cut short.
constexpr uint64_t kLargestImage = UINT32_MAX;

} // namespace

uint32_t loadImageBlocks(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor)
{
    // The check must come before the cast below, which would turn a size of 2^32 into 0.
    if (size > kLargestImage) CONFIXCPP_THROW(confixcpp::FailException);
    cImageBlockReader reader(data, uint32_t(size));
    tImageBlock block;
    while (reader.next(block)) {
        switch (block.verdict) {
        case eBlockVerdict::loaded:
            visitor.visit(block);
            break;
        case eBlockVerdict::textOutsidePayload:
        case eBlockVerdict::emptyText:
            // The walk's status holds the reason.
            qverr::throwIfError(reader.status());
            // Both verdicts leave an error in the status, so the call above throws; this line
            // keeps control out of the next case.
            CONFIXCPP_THROW(confixcpp::FailException);
        case eBlockVerdict::wrongHeaderVersion:
        case eBlockVerdict::wrongUpdateType:
        case eBlockVerdict::decodedTooLong:
        case eBlockVerdict::lengthMismatch:
        case eBlockVerdict::crcMismatch:
            CONFIXCPP_THROW(confixcpp::FailException);
        }
    }
    if (reader.loaded() == 0) CONFIXCPP_THROW(confixcpp::FailException);
    return reader.loaded();
}

tBlockWalkReport inspectImageBlocks(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor,
                                    cPackageCrcFollower* fileCrc)
{
    tBlockWalkReport report;
    if (size > kLargestImage) {
        report.end = eWalkEnd::imageTooLarge;
        return report;
    }
    try {
        cImageBlockReader reader(data, uint32_t(size), fileCrc);
        tImageBlock block;
        while (reader.next(block)) {
            report.loaded = reader.loaded();
            visitor.visit(block);
            if (block.verdict != eBlockVerdict::loaded) {
                report.end = eWalkEnd::blockRefused;
                report.refusal = block.verdict;
                report.status = reader.status();
                return report;
            }
        }
        report.loaded = reader.loaded();
        report.endOffset = reader.nextSearchStart();
        report.status = reader.status();
    } catch (const std::bad_alloc&) {
        report.end = eWalkEnd::outOfMemory;
        QVPLAT_SET(report.status, qverr::qvplaterr_memoryFull);
    }
    return report;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
