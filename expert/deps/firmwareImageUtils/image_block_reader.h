// Reads a package's image blocks one after another: the one implementation behind both faces of
// the block walk (image_block_walk.h). Each block's values are read, its payload framed, and
// its Base64 text decoded into one buffer that is reused from block to block and never larger
// than the largest block needs.
#pragma once

#include "block_framing.h"
#include "image_block.h"
#include "package_crc_follower.h"
#include "value_line.h"

#include "status/plat_status.h"

#include <boost/shared_array.hpp>

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

class cImageBlockReader {
public:
    // The package's bytes must outlive the reader. A follower of the package's FileCRC, when
    // given, is carried over each block's text in the pass that decodes it.
    cImageBlockReader(const uint8_t* data, uint32_t size,
                      cPackageCrcFollower* fileCrc = nullptr) noexcept;
    cImageBlockReader(const cImageBlockReader&) = delete;
    cImageBlockReader& operator=(const cImageBlockReader&) = delete;

    // Reads the next block into block: true when one framed, whatever its verdict. False when
    // the walk has ended: at the first block that does not frame (status() holds why), or after
    // a block whose verdict is not loaded. A text outside its payload sets kImageErrMalformed and
    // an empty text qvplaterr_invalidParameter in status(). Throws std::bad_alloc when the
    // decode buffer cannot be had.
    bool next(tImageBlock& block);

    const tPlatStatus& status() const noexcept { return m_status; }
    // Blocks read so far whose verdict was loaded.
    uint32_t loaded() const noexcept { return m_loaded; }
    // Where the next block's search area begins.
    uint32_t nextSearchStart() const noexcept { return m_next; }

private:
    void readValues();
    void judge(tImageBlock& block);
    uint8_t* decodeBuffer(uint32_t room);

    const uint8_t* m_data;
    cPackageCrcFollower* m_fileCrc;
    tPlatStatus m_status; // one status for the whole walk: its first framing failure ends it
    cBlockFramer m_framer;
    cValueLine m_byteCountLine;
    cValueLine m_versionLine;
    cValueLine m_headerVersionLine;
    cValueLine m_targetLine;
    cValueLine m_updateTypeLine;
    cValueLine m_statedLengthLine;
    cValueLine m_statedCrcLine;
    cKeySearch m_subHeaderEnd;
    // The last values read, kept while a line's occurrence stays the same.
    tImageBlock m_values;
    boost::shared_array<uint8_t> m_buffer;
    uint32_t m_bufferSize = 0;
    uint32_t m_next = 0;
    uint32_t m_index = 0;
    uint32_t m_loaded = 0;
    bool m_ended = false;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
