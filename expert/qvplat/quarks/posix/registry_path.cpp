/*
 * Maps registry names onto files and file errors back onto Win32 numbers. keyDirectory builds a
 * key's path below the root, isValueFileName decides whether a value name can serve as a file name
 * there, and win32ErrorOf translates errno after a failed operation. The environment is read
 * afresh for each path, so a changed root takes effect at the next call.
 */
#include "registry_path.h"

#include "qvplat/quarks/registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

constexpr const char* kDefaultRoot = "/etc/qvregistry";

bool isSeparator(char c) noexcept
{
    return c == '\\' || c == '/';
}

bool isDotName(const char* name, std::size_t length) noexcept
{
    return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

} // namespace

uint32_t keyDirectory(const char* subKey, std::string& path) noexcept
{
    const char* root = std::getenv("QV_REGISTRY_ROOT");
    if (root == nullptr || *root == '\0') root = kDefaultRoot;
    try {
        // Set before subKey is looked at, so a null or empty key yields the bare root. After an
        // error the path may hold only the parts joined so far.
        path.assign(root);
        if (subKey == nullptr) return 0;
        const char* part = subKey;
        while (*part != '\0') {
            if (isSeparator(*part)) {
                ++part;
                continue;
            }
            std::size_t length = 0;
            while (part[length] != '\0' && !isSeparator(part[length]))
                ++length;
            // The whole part is compared: "..a" passes, ".." does not. With the default root,
            // "\\A//B" becomes "/etc/qvregistry/A/B".
            if (isDotName(part, length)) return kWin32ErrorInvalidName;
            path.push_back('/');
            path.append(part, length);
            part += length;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return kWin32ErrorNotEnoughMemory;
    }
}

bool isValueFileName(const char* valueName) noexcept
{
    if (valueName == nullptr || *valueName == '\0') return false;
    // A slash would reach into another directory; a backslash is an ordinary character in a POSIX
    // file name.
    if (std::strchr(valueName, '/') != nullptr) return false;
    return !isDotName(valueName, std::strlen(valueName));
}

uint32_t win32ErrorOf(int errorNumber) noexcept
{
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR: // a subkey where a value was asked for
        return kWin32ErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kWin32ErrorAccessDenied;
    case ENOMEM:
        return kWin32ErrorNotEnoughMemory;
    case ENOSPC:
        return 112; // ERROR_DISK_FULL
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
