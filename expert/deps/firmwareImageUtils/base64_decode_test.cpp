#include "base64_decode.h"

#include "base64_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using base64::eBase64Path;

const eBase64Path kPaths[] = {eBase64Path::byteAtATime, eBase64Path::fourAtATime,
                              eBase64Path::avx2};

const char* nameOf(eBase64Path path)
{
    switch (path) {
    case eBase64Path::byteAtATime:
        return "byte at a time";
    case eBase64Path::fourAtATime:
        return "four at a time";
    case eBase64Path::avx2:
        return "AVX2";
    }
    return "?";
}

struct Decoded {
    int64_t result = 0;
    std::vector<uint8_t> bytes;
    tBase64State state;
};

Decoded decode(eBase64Path path, std::string_view text, std::size_t capacity,
               tBase64State state = {})
{
    Decoded decoded;
    decoded.bytes.assign(capacity, 0);
    decoded.state = state;
    decoded.result = base64::decodeWith(path, reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size(), decoded.bytes.data(), capacity, decoded.state);
    if (decoded.result >= 0) decoded.bytes.resize(std::size_t(decoded.result));
    return decoded;
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every fast path writes what the byte-at-a-time definition writes, leaves the same state, or
// reports the same overflow with the same bytes in the room.
::testing::AssertionResult pathsAgree(std::string_view text, std::size_t room,
                                      tBase64State state = {})
{
    const Decoded expected = decode(eBase64Path::byteAtATime, text, room, state);
    for (eBase64Path path : kPaths) {
        if (path == eBase64Path::byteAtATime || !base64::isAvailable(path)) continue;
        const Decoded decoded = decode(path, text, room, state);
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
    for (const Vector& v : kVectors)
        for (eBase64Path path : kPaths) {
            if (!base64::isAvailable(path)) continue;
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
    std::mt19937 random(11);
    for (std::size_t count : {1u, 2u, 3u, 56u, 57u, 58u, 1000u, 5000u}) {
        const std::vector<uint8_t> bytes = randomBytes(count, random);
        for (std::string_view lineEnd : {"\r\n", "", "\n"}) {
            const std::string text = lineBrokenText(bytes, lineEnd);
            for (eBase64Path path : kPaths) {
                if (!base64::isAvailable(path)) continue;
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
    std::mt19937 random(12);
    const std::string text = "QQ==" + lineBrokenText(randomBytes(130, random), "\r\n") + "QUI";
    for (eBase64Path path : kPaths) {
        if (!base64::isAvailable(path)) continue;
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
        ASSERT_TRUE(pathsAgree(text, room, state)) << "round " << round;
    }
}

// Lines of every length up to 100 characters, with line ends of one to three bytes: the fast
// paths lean on the line structure repeating and must not when it does not.
TEST(Base64Decode, LinesOfEveryLength)
{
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
            ASSERT_TRUE(pathsAgree(text, 1200)) << "lines of " << line;
        }
}

// Each of the 256 byte values at each place of a run of 64 characters: the fast paths classify
// every byte as the alphabet does.
TEST(Base64Decode, EveryByteValueIsClassifiedAsTheAlphabetSays)
{
    for (int value = 0; value < 256; ++value)
        for (std::size_t at = 0; at < 64; ++at) {
            std::string text(64, 'g');
            text[at] = char(value);
            ASSERT_TRUE(pathsAgree(text, 64)) << "byte " << value << " at " << at;
        }
}

TEST(Base64Decode, MoreBytesThanRoomIsReported)
{
    const std::string text = "TWFuTWFuTWFu"; // "ManManMan"
    for (eBase64Path path : kPaths) {
        if (!base64::isAvailable(path)) continue;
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
    uint8_t out[4] = {};
    tBase64State state;
    for (eBase64Path path : kPaths) {
        if (!base64::isAvailable(path)) continue;
        EXPECT_EQ(base64::decodeWith(path, nullptr, 10, out, sizeof out, state), 0) << nameOf(path);
    }
}

} // namespace
