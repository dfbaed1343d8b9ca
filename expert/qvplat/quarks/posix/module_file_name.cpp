/*
 * Maps a Windows library name to the shared object's file name by cutting it after the last slash,
 * testing the rest for the suffix and putting the pieces together again.
 */
#include "module_file_name.h"

#include <cstring>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

bool endsWithDll(const char* text, std::size_t length) noexcept
{
    static constexpr char kSuffix[] = ".dll";
    constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
    if (length < kSuffixLength) return false;
    const char* tail = text + length - kSuffixLength;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        const char c = tail[i];
        // Folded by hand for ASCII only: the locale plays no part, and the bytes of multi-byte
        // UTF-8 characters pass unchanged.
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != kSuffix[i]) return false;
    }
    return true;
}

} // namespace

bool moduleFileName(const char* name, std::string& fileName) noexcept
{
    try {
        const std::size_t length = std::strlen(name);
        const char* slash = std::strrchr(name, '/');
        // One past the last slash, or 0 without one: "drivers/qvcpcie.dll" gives 8, leaving a base
        // of 11 characters, of which the 7 before the suffix are kept.
        const std::size_t baseStart = slash == nullptr ? 0 : std::size_t(slash - name) + 1;
        const char* base = name + baseStart;
        const std::size_t baseLength = length - baseStart;
        // A bare ".dll" has no stem to name a library after.
        if (baseLength <= 4 || !endsWithDll(base, baseLength)) {
            fileName.assign(name, length);
            return true;
        }
        fileName.assign(name, baseStart);
        fileName.append("lib");
        fileName.append(base, baseLength - 4);
        fileName.append(".so");
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
