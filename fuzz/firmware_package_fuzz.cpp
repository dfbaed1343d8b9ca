// A firmware package comes from a file a person picked. Any bytes must pass the header check and
// both faces of the block walk without reading or writing outside the package or the decode
// buffer, and the faces must agree: the same blocks handed on, the same success; the one-pass
// check must find what the header check and the walk find one after the other. Along the way
// every CRC path, every Base64 path and every path of the one-pass block text check must give
// what the definitions give.
#include "deps/firmwareImageUtils/base64_paths.h"
#include "deps/firmwareImageUtils/block_text_check.h"
#include "deps/firmwareImageUtils/crc32_paths.h"
#include "deps/firmwareImageUtils/image_block_walk.h"
#include "deps/firmwareImageUtils/image_crc32.h"
#include "deps/firmwareImageUtils/package_check.h"
#include "deps/firmwareImageUtils/package_header.h"

#include "confixcpp/hresult_exception.h"
#include "status/exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

struct LoadedBlock {
    uint32_t target;
    uint32_t version;
    uint32_t length;
    uint32_t crc;
    bool operator==(const LoadedBlock&) const = default;
};

LoadedBlock loadedOf(const tImageBlock& block)
{
    // The bytes handed on must be what the CRC was taken of, by the definition's own path.
    const uint32_t crc =
        crc32::imageCrc32With(crc32::eCrcPath::byteTable, block.bytes, block.length);
    if (crc != block.computedCrc || block.length != block.statedLength) std::abort();
    if (block.payload > block.text || block.text > block.end) std::abort();
    return {block.target, block.version, block.length, crc};
}

class Collector final : public iImageBlockVisitor {
public:
    void visit(const tImageBlock& block) override
    {
        if (block.verdict == eBlockVerdict::loaded) loaded.push_back(loadedOf(block));
        verdicts.push_back(block.verdict);
    }
    std::vector<LoadedBlock> loaded;
    std::vector<eBlockVerdict> verdicts;
};

void checkWalk(const uint8_t* data, std::size_t size)
{
    std::vector<LoadedBlock> loaded;
    bool failed = false;
    int32_t statusCode = 0;
    try {
        loadImageBlocks(data, size,
                        [&](const tImageBlock& block) { loaded.push_back(loadedOf(block)); });
    } catch (const confixcpp::HResultException&) {
        failed = true;
    } catch (const qverr::Exception& e) {
        failed = true;
        statusCode = e.code();
    }
    Collector collector;
    const tBlockWalkReport report = inspectImageBlocks(data, size, collector);
    if (collector.loaded != loaded || report.loaded != loaded.size()) std::abort();
    if (report.succeeded() == failed) std::abort();
    if (statusCode != 0 && statusCode != report.status.code) std::abort();

    // One pass finds what the header check and the inspecting walk find.
    const tPackageHeaderCheck header = checkPackageHeader(data, size);
    Collector onePass;
    const tPackageCheck check = checkPackage(data, size, onePass);
    if (check.header.refusals != header.refusals || check.header.computedCrc != header.computedCrc)
        std::abort();
    if (check.walk.end != report.end || check.walk.loaded != report.loaded ||
        check.walk.endOffset != report.endOffset || check.walk.status.code != report.status.code)
        std::abort();
    if (onePass.loaded != collector.loaded || onePass.verdicts != collector.verdicts) std::abort();
}

void checkCrcPaths(const uint8_t* data, std::size_t size)
{
    const uint32_t expected = crc32::imageCrc32With(crc32::eCrcPath::byteTable, data, size);
    for (crc32::eCrcPath path : {crc32::eCrcPath::slicedTable, crc32::eCrcPath::carrylessMul128,
                                 crc32::eCrcPath::carrylessMul256, crc32::eCrcPath::carrylessMul512,
                                 crc32::eCrcPath::carrylessMul512WithCrcInstruction})
        if (crc32::isAvailable(path) && crc32::imageCrc32With(path, data, size) != expected)
            std::abort();
}

// What the byte-at-a-time definition decodes, into room for a little less than the text can
// give, so that running out of room is met too.
struct DefinitionDecode {
    std::size_t room = 0;
    std::vector<uint8_t> bytes;
    tBase64State state;
    int64_t length = 0;
};

DefinitionDecode decodeByDefinition(const uint8_t* data, std::size_t size)
{
    DefinitionDecode decode;
    decode.room = size * 3 / 4 - size / 64;
    decode.bytes.resize(decode.room);
    decode.length = base64::decodeWith(base64::eBase64Path::byteAtATime, data, size,
                                       decode.bytes.data(), decode.room, decode.state);
    return decode;
}

// Whether a path decoded what the definition did: the bytes decoded, or the whole room when it
// ran out (what lies after the bytes decoded is no one's), and the same state after success.
bool decodesAsTheDefinition(const DefinitionDecode& definition, int64_t length,
                            const std::vector<uint8_t>& decoded, const tBase64State& state)
{
    if (length != definition.length) return false;
    const std::size_t compared = length >= 0 ? std::size_t(length) : definition.room;
    if (!std::equal(decoded.begin(), decoded.begin() + long(compared), definition.bytes.begin()))
        return false;
    return length < 0 || (state.position == definition.state.position &&
                          state.partial == definition.state.partial);
}

void checkBase64Paths(const uint8_t* data, std::size_t size, const DefinitionDecode& definition)
{
    for (base64::eBase64Path path : {base64::eBase64Path::fourAtATime, base64::eBase64Path::avx2,
                                     base64::eBase64Path::avx512}) {
        if (!base64::isAvailable(path)) continue;
        std::vector<uint8_t> decoded(definition.room);
        tBase64State state;
        const int64_t length =
            base64::decodeWith(path, data, size, decoded.data(), definition.room, state);
        if (!decodesAsTheDefinition(definition, length, decoded, state)) std::abort();
    }
}

// Decoding and both CRCs in one pass, on every path, against the definitions one after the other.
void checkTextCheckPaths(const uint8_t* data, std::size_t size, const DefinitionDecode& definition)
{
    const uint32_t textCrc =
        crc32::updateWith(crc32::eCrcPath::byteTable, kImageCrc32Initial, data, size);
    const uint32_t bytesCrc =
        definition.length < 0
            ? 0
            : crc32::updateWith(crc32::eCrcPath::byteTable, kImageCrc32Initial,
                                definition.bytes.data(), std::size_t(definition.length));
    for (text_check::eTextCheckPath path :
         {text_check::eTextCheckPath::oneAfterTheOther, text_check::eTextCheckPath::avx512}) {
        if (!text_check::isAvailable(path)) continue;
        std::vector<uint8_t> decoded(definition.room);
        tBase64State state;
        uint32_t pathBytesCrc = kImageCrc32Initial;
        uint32_t pathTextCrc = kImageCrc32Initial;
        const int64_t length = text_check::checkWith(
            path, data, size, decoded.data(), definition.room, state, pathBytesCrc, &pathTextCrc);
        if (!decodesAsTheDefinition(definition, length, decoded, state)) std::abort();
        if (pathTextCrc != textCrc || (length >= 0 && pathBytesCrc != bytesCrc)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // libFuzzer's buffer holds exactly the input: a read past its end is caught.
    const tPackageHeaderCheck header = checkPackageHeader(data, size);
    if (header.accepted() != (header.refusals == 0)) std::abort();
    checkWalk(data, size);
    checkCrcPaths(data, size);
    const DefinitionDecode definition = decodeByDefinition(data, size);
    checkBase64Paths(data, size, definition);
    checkTextCheckPaths(data, size, definition);
    return 0;
}
