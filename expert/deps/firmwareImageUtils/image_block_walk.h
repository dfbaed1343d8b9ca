// The walk over a package's image blocks, with two faces over one reader (cImageBlockReader):
// loadImageBlocks for the card's update, which hands each good block on and throws when the
// walk fails, and inspectImageBlocks for tools, which shows every block and reports how the
// walk ended. Both agree on every package: a walk that loads succeeds exactly when inspecting
// reports success.
//
// The walk ends at the first block that does not frame: successfully when at least one block was
// loaded before it (in a well-formed package, the separator after the last block), as a failure
// when none was. A block that frames but cannot be loaded fails the walk after the blocks before
// it were handed on.
#pragma once

#include "image_block.h"

#include "status/plat_status.h"

#include <cstdint>
#include <type_traits>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

class iImageBlockVisitor {
public:
    // A block in package order. Its decoded bytes stay valid until visit returns.
    virtual void visit(const tImageBlock& block) = 0;

protected:
    ~iImageBlockVisitor() = default;
};

// Hands each loaded block to the visitor and answers how many there were. Throws
// confixcpp::FailException (E_FAIL) when no block frames, when a block has the wrong header
// version or update type, decodes to more bytes than its ByteCount N, or to the wrong length or
// CRC, and when the package is larger than 4 GiB - 1 bytes; a qverr::Exception carrying the
// walk's status for a block whose text is empty (qvplaterr_invalidParameter) or starts beyond
// its payload (kImageErrMalformed); std::bad_alloc when the decode buffer cannot be had. What the
// visitor throws passes through.
uint32_t loadImageBlocks(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor);

// The same with any callable taking const tImageBlock&.
template <typename Visit>
requires(!std::is_base_of_v<iImageBlockVisitor, std::remove_cvref_t<Visit>>) uint32_t
    loadImageBlocks(const uint8_t* data, uint64_t size, Visit&& visit)
{
    class cCallVisitor final : public iImageBlockVisitor {
    public:
        explicit cCallVisitor(Visit& call) noexcept : m_call(call) {}
        void visit(const tImageBlock& block) override { m_call(block); }

    private:
        Visit& m_call;
    };
    cCallVisitor visitor(visit);
    return loadImageBlocks(data, size, static_cast<iImageBlockVisitor&>(visitor));
}

enum class eWalkEnd : uint8_t {
    noFurtherBlock, // a block did not frame; status holds why
    blockRefused,   // a block framed but could not be loaded; refusal says why
    imageTooLarge,  // more than 4 GiB - 1 bytes: nothing was read
    outOfMemory,    // the decode buffer could not be had
};

struct tBlockWalkReport {
    eWalkEnd end = eWalkEnd::noFurtherBlock;
    uint32_t loaded = 0;    // blocks that would have been handed to the driver
    uint32_t endOffset = 0; // where the block that did not frame was searched from
    eBlockVerdict refusal = eBlockVerdict::loaded;
    tPlatStatus status; // the walk's status when it ended

    // Whether loading would succeed.
    bool succeeded() const noexcept { return end == eWalkEnd::noFurtherBlock && loaded > 0; }
};

class cPackageCrcFollower;

// Hands every block that frames to the visitor, loaded or refused, and reports how the walk
// ended. Throws nothing of its own; an allocation failure, in the walk or in the visitor, ends
// it as outOfMemory. Other exceptions of the visitor pass through. A follower of the package's
// FileCRC, when given, is carried along the text the walk decodes (package_check.h).
tBlockWalkReport inspectImageBlocks(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor,
                                    cPackageCrcFollower* fileCrc = nullptr);

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
