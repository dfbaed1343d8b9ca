#include "base64_decode.h"

#include "base64_paths.h"
#include "testing/available_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using base64::eBase64Path;
using firmware_test::availablePaths;

const eBase64Path kPaths[] = {eBase64Path::byteAtATime, eBase64Path::fourAtATime, eBase64Path::avx2,
                              eBase64Path::avx512};

const char* nameOf(eBase64Path path)
{
    switch (path) {
    case eBase64Path::byteAtATime:
        return "byte at a time";
    case eBase64Path::fourAtATime:
        return "four at a time";
    case eBase64Path::avx2:
        return "AVX2";
    case eBase64Path::avx512:
        return "AVX-512 VBMI2";
    }
    return "?";
}

struct Decoded {
    int64_t result = 0;
    std::vector<uint8_t> bytes;
    tBase64State state;
    bool wroteBeyondCapacity = false;
};

// More than any path's widest store: a write past the capacity lands here in every build, not
// only where AddressSanitizer watches.
constexpr std::size_t kGuardBytes = 128;
constexpr uint8_t kGuardByte = 0xA5;

Decoded decode(eBase64Path path, std::string_view text, std::size_t capacity,
               tBase64State state = {})
{
    Decoded decoded;
    decoded.bytes.assign(capacity + kGuardBytes, kGuardByte);
    decoded.state = state;
    decoded.result = base64::decodeWith(path, reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size(), decoded.bytes.data(), capacity, decoded.state);
    decoded.wroteBeyondCapacity =
        std::any_of(decoded.bytes.begin() + long(capacity), decoded.bytes.end(),
                    [](uint8_t b) { return b != kGuardByte; });
    decoded.bytes.resize(decoded.result >= 0 ? std::size_t(decoded.result) : capacity);
    return decoded;
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every fast path writes what the byte-at-a-time definition writes, leaves the same state, or
// reports the same overflow with the same bytes in the room, and none writes past the room.
::testing::AssertionResult pathsAgree(const std::vector<eBase64Path>& paths, std::string_view text,
                                      std::size_t room, tBase64State state = {})
{
    const Decoded expected = decode(eBase64Path::byteAtATime, text, room, state);
    for (eBase64Path path : paths) {
        if (path == eBase64Path::byteAtATime) continue;
        const Decoded decoded = decode(path, text, room, state);
        if (decoded.wroteBeyondCapacity)
            return ::testing::AssertionFailure()
                   << nameOf(path) << " writes past a room of " << room << " bytes";
        if (decoded.result != expected.result || decoded.bytes != expected.bytes)
            return ::testing::AssertionFailure() << nameOf(path) << " decodes otherwise";
        if (expected.result >= 0 && (decoded.state.position != expected.state.position ||
                                     decoded.state.partial != expected.state.partial))
            return ::testing::AssertionFailure() << nameOf(path) << " ends in another state";
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> bytesOf(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct Vector {
    std::string_view text;
    std::vector<uint8_t> bytes;
    uint32_t position; // of the state afterwards
};

const Vector kVectors[] = {
    {"", {}, 0},
    {"TWFu", bytesOf("Man"), 0},
    {"TWFuIGlz", bytesOf("Man is"), 0},
    {"TWE=", bytesOf("Ma"), 3},
    {"TQ==", bytesOf("M"), 2},
    {"T W\r\nF\tu", bytesOf("Man"), 0},
    {"+/+/", {0xFB, 0xFF, 0xBF}, 0},
    // "=" is skipped like any byte outside the alphabet and does not end a group: what follows
    // padding in the middle continues the group, so "QQ==QQ==" is one group of four Qs.
    {"QQ==QQ==", {0x41, 0x04, 0x10}, 0},
    {"QQ==", {0x41}, 2},
    {"\x80\xff-_.QUJD", bytesOf("ABC"), 0},
};

TEST(Base64Decode, KnownTextsOnEveryPath)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    for (const Vector& v : kVectors)
        for (eBase64Path path : paths) {
            const Decoded decoded = decode(path, v.text, 16);
            EXPECT_EQ(decoded.result, int64_t(v.bytes.size())) << nameOf(path) << ", " << v.text;
            EXPECT_EQ(decoded.bytes, v.bytes) << nameOf(path) << ", " << v.text;
            EXPECT_EQ(decoded.state.position, v.position) << nameOf(path) << ", " << v.text;
        }
}

// Base64 text of random bytes, as the package writer lays it out: lines of 76 characters.
std::string lineBrokenText(const std::vector<uint8_t>& bytes, std::string_view lineEnd)
{
    std::string text;
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 |
                               (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        for (int k = 0; k < 4; ++k) {
            const bool padding =
                (k == 2 && i + 1 >= bytes.size()) || (k == 3 && i + 2 >= bytes.size());
            text.push_back(padding ? '=' : kAlphabet[group >> (18 - 6 * k) & 0x3F]);
            if (++onLine == 76) {
                text.append(lineEnd);
                onLine = 0;
            }
        }
    }
    text.append(lineEnd);
    return text;
}

std::vector<uint8_t> randomBytes(std::size_t count, std::mt19937& random)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

TEST(Base64Decode, LineBrokenTextEndingInPaddingGivesTheBytes)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(11);
    for (std::size_t count : {1u, 2u, 3u, 56u, 57u, 58u, 1000u, 5000u}) {
        const std::vector<uint8_t> bytes = randomBytes(count, random);
        for (std::string_view lineEnd : {"\r\n", "", "\n"}) {
            const std::string text = lineBrokenText(bytes, lineEnd);
            for (eBase64Path path : paths) {
                const Decoded decoded = decode(path, text, count + 8);
                EXPECT_EQ(decoded.bytes, bytes) << nameOf(path) << ", " << count << " bytes";
            }
        }
    }
}

// Text that arrives in two pieces, split at every position, decodes as the whole does: the
// state carries the group in progress.
TEST(Base64Decode, SplitAtEveryPositionEqualsTheWhole)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(12);
    const std::string text = "QQ==" + lineBrokenText(randomBytes(130, random), "\r\n") + "QUI";
    for (eBase64Path path : paths) {
        const Decoded whole = decode(path, text, 200);
        ASSERT_GE(whole.result, 0);
        for (std::size_t split = 0; split <= text.size(); ++split) {
            const Decoded first = decode(path, std::string_view(text).substr(0, split), 200);
            const Decoded second =
                decode(path, std::string_view(text).substr(split), 200, first.state);
            std::vector<uint8_t> joined = first.bytes;
            joined.insert(joined.end(), second.bytes.begin(), second.bytes.end());
            ASSERT_EQ(joined, whole.bytes) << nameOf(path) << ", split at " << split;
            ASSERT_EQ(second.state.position, whole.state.position);
            ASSERT_EQ(second.state.partial, whole.state.partial);
        }
    }
}

// Random text of alphabet characters mixed with every kind of skipped byte, decoded from random
// states into random room: every path writes what the byte-at-a-time definition writes, or
// reports the same overflow.
TEST(Base64Decode, EveryPathAgreesWithTheDefinition)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(13);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 400, 'A');
        const unsigned noise = random() % 4; // none, rare, frequent, mostly
        const unsigned percent[] = {0, 2, 15, 70};
        for (char& c : text) {
            const bool skipped = random() % 100 < percent[noise];
            c = skipped ? char(random() % 256) : kAlphabet[random() % kAlphabet.size()];
        }
        const tBase64State state{uint32_t(random() % 4), uint8_t(random() % 4 == 0 ? 0 : random())};
        const std::size_t room = random() % 3 == 0 ? random() % 300 : 300;
        ASSERT_TRUE(pathsAgree(paths, text, room, state)) << "round " << round;
    }
}

// Lines of every length up to 100 characters, with line ends of one to three bytes: the fast
// paths lean on the line structure repeating and must not when it does not.
TEST(Base64Decode, LinesOfEveryLength)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(14);
    for (std::size_t line = 1; line <= 100; ++line)
        for (std::string_view lineEnd : {"\n", "\r\n", "\r\n="}) {
            std::string text;
            while (text.size() < 1500) {
                for (std::size_t i = 0; i < line; ++i)
                    text.push_back(kAlphabet[random() % kAlphabet.size()]);
                text.append(lineEnd);
            }
            // A line of another length now and then.
            text.insert(700, "QUJD");
            ASSERT_TRUE(pathsAgree(paths, text, 1200)) << "lines of " << line;
        }
}

// Each of the 256 byte values at each place of a run of 64 characters: the fast paths classify
// every byte as the alphabet does.
TEST(Base64Decode, EveryByteValueIsClassifiedAsTheAlphabetSays)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    for (int value = 0; value < 256; ++value)
        for (std::size_t at = 0; at < 64; ++at) {
            std::string text(64, 'g');
            text[at] = char(value);
            ASSERT_TRUE(pathsAgree(paths, text, 64)) << "byte " << value << " at " << at;
        }
}

// Text as the package writer lays it out, with a skipped byte here and there, of random lengths
// up to 70,000 characters, from every alignment, into room of exactly the bytes it gives.
TEST(Base64Decode, RandomLengthsFromEveryAlignment)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(15);
    std::vector<std::size_t> lengths = {0, 1, 63, 64, 65, 127, 128, 129, 70000};
    for (int i = 0; i < 14; ++i)
        lengths.push_back(random() % 70001);
    for (std::size_t length : lengths) {
        std::string text = lineBrokenText(randomBytes(length * 3 / 4 + 3, random), "\r\n");
        text.resize(length);
        for (std::size_t at = 0; at + 1 < text.size(); at += 1 + random() % 997)
            text[at] = "\t=\x80 "[random() % 4];
        const std::size_t room = std::size_t(decode(eBase64Path::byteAtATime, text, length).result);
        std::string buffer(64 + text.size(), '\0');
        for (std::size_t alignment = 0; alignment < 64; ++alignment) {
            buffer.replace(alignment, text.size(), text);
            const std::string_view aligned = std::string_view(buffer).substr(alignment, length);
            ASSERT_TRUE(pathsAgree(paths, aligned, room))
                << length << " characters at alignment " << alignment;
        }
    }
}

// A CR, an LF, both, padding, a blank, bytes from the upper half and a long run of line feeds,
// each at every position of a text: inside a group, at its edges and at every place of a step.
TEST(Base64Decode, SkippedBytesAtEveryPosition)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(16);
    std::string base(400, 'A');
    for (char& c : base)
        c = kAlphabet[random() % kAlphabet.size()];
    const std::string skipped[] = {"\r", "\n",   "\r\n", "=",
                                   " ",  "\x80", "\xff", std::string(70, '\n')};
    for (const std::string& insert : skipped)
        for (std::size_t at = 0; at <= base.size(); ++at) {
            const std::string text = base.substr(0, at) + insert + base.substr(at);
            const tBase64State state{uint32_t(at % 4), uint8_t(at)};
            ASSERT_TRUE(pathsAgree(paths, text, 320, state))
                << insert.size() << " skipped bytes at " << at;
        }
}

// Text that arrives in pieces of every size up to a few steps of the widest path decodes as the
// whole does: the state carries the group in progress from each call to the next.
TEST(Base64Decode, PiecesOfEverySizeEqualTheWhole)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(17);
    std::string text = lineBrokenText(randomBytes(2000, random), "\r\n");
    for (std::size_t at = 5; at < text.size(); at += 1 + random() % 300)
        text[at] = '=';
    const Decoded whole = decode(eBase64Path::byteAtATime, text, 2000);
    ASSERT_GE(whole.result, 0);
    for (eBase64Path path : paths)
        for (std::size_t size = 1; size <= 300; ++size) {
            std::vector<uint8_t> joined;
            tBase64State state;
            for (std::size_t at = 0; at < text.size(); at += size) {
                const Decoded piece =
                    decode(path, std::string_view(text).substr(at, size), 2000, state);
                ASSERT_GE(piece.result, 0);
                joined.insert(joined.end(), piece.bytes.begin(), piece.bytes.end());
                state = piece.state;
            }
            ASSERT_EQ(joined, whole.bytes) << nameOf(path) << ", pieces of " << size;
            ASSERT_EQ(state.position, whole.state.position) << nameOf(path);
            ASSERT_EQ(state.partial, whole.state.partial) << nameOf(path);
        }
}

// Repeating lines, on which the fast paths take their widest steps, into every room from none
// to more than the text gives: wherever the room ends, within a step or just past one, every
// path fills exactly the room and never writes a byte past it.
TEST(Base64Decode, RoomEndingAnywhereNearAFastStep)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    std::mt19937 random(18);
    const std::string lines = lineBrokenText(randomBytes(1710, random), "\r\n");
    const std::string unbroken = lineBrokenText(randomBytes(1710, random), "");
    for (const std::string& text : {lines, lines.substr(37), unbroken}) {
        const std::size_t full = std::size_t(decode(eBase64Path::byteAtATime, text, 2000).result);
        for (std::size_t room = 0; room <= full + 2; ++room)
            ASSERT_TRUE(pathsAgree(paths, text, room)) << "room " << room << " of " << full;
    }
    // A text of many pieces for the paths that take it piece by piece: rooms ending in the
    // first pieces, in random places and in the last one.
    const std::string longer = lineBrokenText(randomBytes(24000, random), "\r\n");
    std::vector<std::size_t> rooms;
    for (std::size_t room = 0; room <= 24002; room += room < 300 || room > 23700 ? 1 : 97)
        rooms.push_back(room);
    for (std::size_t room : rooms)
        ASSERT_TRUE(pathsAgree(paths, longer, room)) << "room " << room << " of 24000";
}

// The dispatcher runs the widest decoder the processor has.
TEST(Base64Decode, TheSelectedPathIsTheWidestAvailable)
{
    eBase64Path widest = eBase64Path::fourAtATime;
    for (eBase64Path path : {eBase64Path::avx2, eBase64Path::avx512})
        if (base64::isAvailable(path)) widest = path;
    EXPECT_EQ(base64::selectedPath(), widest);
}

TEST(Base64Decode, MoreBytesThanRoomIsReported)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    const std::string text = "TWFuTWFuTWFu"; // "ManManMan"
    for (eBase64Path path : paths) {
        const Decoded exact = decode(path, text, 9);
        EXPECT_EQ(exact.result, 9) << nameOf(path);
        for (std::size_t room = 0; room < 9; ++room) {
            const Decoded decoded = decode(path, text, room);
            EXPECT_EQ(decoded.result, kBase64CapacityExceeded) << nameOf(path) << ", " << room;
            EXPECT_EQ(decoded.bytes, bytesOf(std::string_view("ManManMan").substr(0, room)))
                << nameOf(path) << ", " << room;
        }
    }
}

TEST(Base64Decode, NoTextGivesNothing)
{
    const std::vector<eBase64Path> paths = availablePaths(kPaths, base64::isAvailable, nameOf);
    uint8_t out[4] = {};
    tBase64State state;
    for (eBase64Path path : paths) {
        EXPECT_EQ(base64::decodeWith(path, nullptr, 10, out, sizeof out, state), 0) << nameOf(path);
    }
}

} // namespace
