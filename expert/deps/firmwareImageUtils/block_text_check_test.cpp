#include "block_text_check.h"

#include "base64_paths.h"
#include "crc32_paths.h"
#include "image_crc32.h"
#include "testing/available_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using firmware_test::availablePaths;
using text_check::eTextCheckPath;

const eTextCheckPath kPaths[] = {eTextCheckPath::oneAfterTheOther, eTextCheckPath::avx512};

const char* nameOf(eTextCheckPath path)
{
    switch (path) {
    case eTextCheckPath::oneAfterTheOther:
        return "one after the other";
    case eTextCheckPath::avx512:
        return "AVX-512 in one pass";
    }
    return "?";
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kGuardBytes = 1024; // more than the widest path writes at once
constexpr uint8_t kGuardByte = 0x5A;

struct Checked {
    int64_t result = 0;
    std::vector<uint8_t> bytes; // the bytes decoded, or the whole room when it ran out
    tBase64State state;
    uint32_t bytesCrc = 0;
    std::optional<uint32_t> textCrc;
    bool wroteBeyondRoom = false;
};

struct Start {
    tBase64State state;
    uint32_t bytesCrc = kImageCrc32Initial;
    std::optional<uint32_t> textCrc = kImageCrc32Initial;
};

Checked check(eTextCheckPath path, std::string_view text, std::size_t room, const Start& start)
{
    Checked checked;
    std::vector<uint8_t> out(room + kGuardBytes, kGuardByte);
    checked.state = start.state;
    checked.bytesCrc = start.bytesCrc;
    checked.textCrc = start.textCrc;
    checked.result = text_check::checkWith(
        path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data(), room,
        checked.state, checked.bytesCrc, checked.textCrc ? &*checked.textCrc : nullptr);
    checked.wroteBeyondRoom =
        std::any_of(out.begin() + long(room), out.end(), [](uint8_t b) { return b != kGuardByte; });
    out.resize(checked.result >= 0 ? std::size_t(checked.result) : room);
    checked.bytes = std::move(out);
    return checked;
}

// The definitions: the byte-at-a-time decoder and the byte table, one after the other.
Checked definition(std::string_view text, std::size_t room, const Start& start)
{
    Checked expected;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<uint8_t> out(room);
    expected.state = start.state;
    expected.result = base64::decodeWith(base64::eBase64Path::byteAtATime, bytes, text.size(),
                                         out.data(), room, expected.state);
    out.resize(expected.result >= 0 ? std::size_t(expected.result) : room);
    expected.bytes = std::move(out);
    expected.bytesCrc = crc32::updateWith(crc32::eCrcPath::byteTable, start.bytesCrc,
                                          expected.bytes.data(), expected.bytes.size());
    if (start.textCrc)
        expected.textCrc =
            crc32::updateWith(crc32::eCrcPath::byteTable, *start.textCrc, bytes, text.size());
    return expected;
}

// Every path decodes what the definition decodes, into the same state, and carries both CRCs as
// the byte table does; over a text that does not fit it reports so, fills the room alike and
// still carries the text's CRC over all of it. None writes past the room.
::testing::AssertionResult pathsAgree(const std::vector<eTextCheckPath>& paths,
                                      std::string_view text, std::size_t room, const Start& start)
{
    const Checked expected = definition(text, room, start);
    for (eTextCheckPath path : paths) {
        const Checked checked = check(path, text, room, start);
        if (checked.wroteBeyondRoom)
            return ::testing::AssertionFailure()
                   << nameOf(path) << " writes past a room of " << room << " bytes";
        if (checked.result != expected.result || checked.bytes != expected.bytes)
            return ::testing::AssertionFailure() << nameOf(path) << " decodes otherwise";
        if (checked.textCrc != expected.textCrc)
            return ::testing::AssertionFailure() << nameOf(path) << " takes another text CRC";
        if (expected.result < 0) continue;
        if (checked.bytesCrc != expected.bytesCrc)
            return ::testing::AssertionFailure() << nameOf(path) << " takes another byte CRC";
        if (checked.state.position != expected.state.position ||
            checked.state.partial != expected.state.partial)
            return ::testing::AssertionFailure() << nameOf(path) << " ends in another state";
    }
    return ::testing::AssertionSuccess();
}

// Text as the package writer lays it out, CR LF after every 76 characters, with a skipped byte
// here and there.
std::string packageText(std::size_t length, std::mt19937& random)
{
    std::string text;
    while (text.size() < length) {
        for (int i = 0; i < 76 && text.size() < length; ++i)
            text.push_back(kAlphabet[random() % kAlphabet.size()]);
        text.append("\r\n");
    }
    text.resize(length);
    for (std::size_t at = 0; at + 1 < text.size(); at += 1 + random() % 1500)
        text[at] = "\t=\x80 "[random() % 4];
    return text;
}

Start randomStart(std::mt19937& random, bool withText = true)
{
    Start start;
    start.state = {uint32_t(random() % 4), uint8_t(random() % 4 == 0 ? 0 : random())};
    start.bytesCrc = uint32_t(random());
    start.textCrc = withText ? std::optional<uint32_t>(uint32_t(random())) : std::nullopt;
    return start;
}

// Random lengths up to 70,000 characters from every alignment, from random states and
// registers, the text's CRC asked for or not, into room of exactly the bytes they give.
TEST(BlockTextCheck, RandomLengthsFromEveryAlignment)
{
    const std::vector<eTextCheckPath> paths =
        availablePaths(kPaths, text_check::isAvailable, nameOf);
    std::mt19937 random(21);
    std::vector<std::size_t> lengths = {0, 1, 255, 256, 257, 4095, 4096, 4097, 70000};
    for (int i = 0; i < 10; ++i)
        lengths.push_back(random() % 70001);
    for (std::size_t length : lengths) {
        const std::string text = packageText(length, random);
        std::string buffer(64 + length, '\0');
        for (std::size_t alignment = 0; alignment<64; alignment += length> 5000 ? 9 : 1) {
            buffer.replace(alignment, length, text);
            const std::string_view aligned = std::string_view(buffer).substr(alignment, length);
            const Start start = randomStart(random, alignment % 2 == 0);
            const std::size_t room =
                std::size_t(std::max<int64_t>(definition(aligned, length, start).result, 0));
            ASSERT_TRUE(pathsAgree(paths, aligned, room, start))
                << length << " characters at alignment " << alignment;
        }
    }
}

// Every room from none to more than the text gives, on a text of several pieces and groups of
// the widest path: wherever the room ends, every path fills exactly it, and the text's CRC
// covers all the text all the same.
TEST(BlockTextCheck, RoomEndingAnywhere)
{
    const std::vector<eTextCheckPath> paths =
        availablePaths(kPaths, text_check::isAvailable, nameOf);
    std::mt19937 random(22);
    const std::string text = packageText(12000, random);
    const Start start = randomStart(random);
    const std::size_t full = std::size_t(definition(text, 12000, start).result);
    for (std::size_t room = 0; room <= full + 2; room += room < 1600 || room + 1600 > full ? 1 : 7)
        ASSERT_TRUE(pathsAgree(paths, text, room, start)) << "room " << room << " of " << full;
}

// Skipped bytes at every position of the first steps, which decide where the groups begin.
TEST(BlockTextCheck, SkippedBytesAtEveryPosition)
{
    const std::vector<eTextCheckPath> paths =
        availablePaths(kPaths, text_check::isAvailable, nameOf);
    std::mt19937 random(23);
    const std::string base = packageText(1200, random);
    for (const std::string insert : {"\r\n", "=", "\n\n\n\n\n\n\n\n\n"})
        for (std::size_t at = 0; at <= 600; ++at) {
            const std::string text = base.substr(0, at) + insert + base.substr(at);
            ASSERT_TRUE(pathsAgree(paths, text, 1000, randomStart(random)))
                << insert.size() << " skipped bytes at " << at;
        }
}

TEST(BlockTextCheck, TheSelectedPathIsTheWidestAvailable)
{
    EXPECT_EQ(text_check::selectedPath(), text_check::isAvailable(eTextCheckPath::avx512)
                                              ? eTextCheckPath::avx512
                                              : eTextCheckPath::oneAfterTheOther);
}

} // namespace
