// The whole check of a package in one pass: the header check and the inspecting walk over the
// blocks (image_block_walk.h), with the FileCRC taken piece by piece alongside the walk's
// decoding, so that each piece of text is read from memory once for both CRCs and the decode.
// The answers are those of checkPackageHeader and inspectImageBlocks run one after the other.
//
// The visitor sees each block before the FileCRC is known: this is for a verdict on the whole
// package (a tool's inspection), not for loading a card, which must refuse a package whose CRC
// is wrong before any block reaches it.
#pragma once

#include "image_block_walk.h"
#include "package_header.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

struct tPackageCheck {
    tPackageHeaderCheck header;
    tBlockWalkReport walk;

    bool updateSucceeds() const noexcept { return header.accepted() && walk.succeeded(); }
};

// Throws nothing of its own; the visitor's exceptions other than std::bad_alloc pass through (as
// from inspectImageBlocks).
tPackageCheck checkPackage(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor);

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
