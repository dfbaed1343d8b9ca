/*
 * Fills fixed-size platform records and carries their failures into growable JSON statuses,
 * exceptions and allocation results. Set and merge first ask takesCode whether the offered code
 * may replace the held one, and only then rewrite the site, so in a full-size record code and site
 * change together. throwIfError passes a record through takePlatStatus into a local status and
 * throws from there. The allocation functions chain on one record: an error in it turns later
 * requests into null.
 */
#include "plat_status.h"

#include "buffer_invariant.h"
#include "code_precedence.h"
#include "json_cursor.h"
#include "local_status.h"
#include "platform_codes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace qverr {

namespace {

constexpr std::size_t kComponentLength = sizeof(tPlatStatus::component) - 1; // 9
constexpr std::size_t kFileLength = 100;
constexpr std::size_t kFileEndLength = 49; // kept at each end of a longer file text
constexpr uint32_t kMemberReserve = 256;

std::string_view boundedText(const char* text, std::size_t limit) noexcept
{
    if (text == nullptr) return {};
    return std::string_view(text, boundedLength(text, limit));
}

void storeComponent(tPlatStatus& plat, std::string_view component) noexcept
{
    // string_view::copy adds no terminator; clearing all 10 bytes and copying at most 9 leaves
    // one.
    std::memset(plat.component, 0, sizeof plat.component);
    component.copy(plat.component, kComponentLength);
}

// Up to 100 characters as they are; a longer text keeps its first and last 49 around "..".
void storeFile(tPlatStatus& plat, std::string_view file) noexcept
{
    std::memset(plat.file, 0, sizeof plat.file);
    if (file.size() <= kFileLength) {
        file.copy(plat.file, kFileLength);
        return;
    }
    char* out = plat.file + file.copy(plat.file, kFileEndLength);
    *out++ = '.';
    *out++ = '.';
    // For 150 characters this copies 101 to 149 after the first 49 and the dots: 49 + 2 + 49 =
    // 100, which leaves two zero bytes.
    file.substr(file.size() - kFileEndLength).copy(out, kFileEndLength);
}

void storeSite(tPlatStatus& plat, std::string_view component, std::string_view file,
               uint32_t line) noexcept
{
    storeComponent(plat, component);
    storeFile(plat, file);
    plat.line = line;
    std::fill(std::begin(plat.context), std::end(plat.context), uint64_t(0));
}

} // namespace

bool tPlatStatus::set(int32_t newCode, const char* newComponent, const char* newFile,
                      uint32_t newLine) noexcept
{
    if (!takesCode(code, newCode)) return false;
    code = newCode;
    // A smaller record ends before the site, so nothing past the code may be written.
    if (structSize < kFullSize) return true;
    const std::string_view componentText = newComponent != nullptr ? newComponent : "";
    const std::string_view fileText = newFile != nullptr ? newFile : "";
    storeSite(*this, componentText, fileText, newLine);
    return true;
}

bool tPlatStatus::merge(const tPlatStatus& source) noexcept
{
    if (!takesCode(code, source.code)) return false;
    code = source.code;
    if (structSize < kFullSize) return true;
    if (source.structSize < kFullSize) {
        // The site of an earlier warning must not stay beside the new code.
        storeSite(*this, {}, {}, 0);
        return true;
    }
    storeSite(*this, boundedText(source.component, sizeof source.component),
              boundedText(source.file, sizeof source.file), source.line);
    for (std::size_t i = 0; i < std::size(context); ++i) {
        context[i] = source.context[i];
        // storeSite zeroed the list, so stopping here turns 1, 2, 0, 4 into 1, 2, 0, 0.
        if (context[i] == 0) break;
    }
    return true;
}

bool takePlatStatus(const tPlatStatus& plat, Status& status) noexcept
{
    // A code that is not taken is no failure, hence true.
    if (!takesCode(status.code, plat.code)) return true;
    status.code = plat.code;
    // Members left from an earlier code would describe the wrong failure.
    if (status.text != nullptr) status.resetText();
    if (plat.structSize < tPlatStatus::kFullSize) return true;

    const std::string_view file = boundedText(plat.file, sizeof plat.file);
    const std::string_view component = boundedText(plat.component, sizeof plat.component);
    if (!file.empty()) {
        JsonCursor cursor(status, kMemberReserve);
        // The code is already taken when this answers false.
        if (cursor.isInert()) return false;
        cursor.addString("file", file);
        cursor.addUnsigned("line", plat.line);
    }
    if (!component.empty()) {
        JsonCursor cursor(status, kMemberReserve);
        if (cursor.isInert()) return false;
        cursor.addString("component", component);
    }
    return true;
}

void throwIfError(const tPlatStatus& plat)
{
    // Throwing out of a destructor during unwinding would end in std::terminate.
    if (!plat.isError() || std::uncaught_exceptions() != 0) return;
    LocalStatus status;
    takePlatStatus(plat, status.status());
    status.throwIfError();
}

void* allocate(std::size_t size, tPlatStatus& plat) noexcept
{
    if (plat.isError()) return nullptr;
    void* block = ::operator new(size, std::nothrow);
    // Records this place, not the caller's.
    if (block == nullptr) QVPLAT_SET(plat, qvplaterr_memoryFull);
    return block;
}

void* allocateListNode(tPlatStatus& plat) noexcept
{
    return allocate(kListNodeSize, plat);
}

void deallocate(void* block) noexcept
{
    ::operator delete(block);
}

} // namespace qverr
