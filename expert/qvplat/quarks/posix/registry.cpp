/*
 * Keeps registry keys as directories and values as files of their raw bytes, with a value's type
 * as a decimal number in a second file beside it. Reading goes through a handle:
 * openLocalMachineKey, then queryValue, then closeKey. Writing and deleting take the key's path
 * and open its directory for the one call. Results are Win32 error numbers, 0 for success, mostly
 * translated from errno.
 */
#include "qvplat/quarks/registry.h"

#include "qvplat/quarks/registry_read_hook.h"

#include "file_descriptor.h"
#include "registry_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

constexpr uint32_t kWin32ErrorFileTooLarge = 223;

// An open key: its directory.
struct tKeyRecord {
    // Value files are opened relative to this descriptor, so an open key keeps working on the same
    // directory even if that is renamed.
    tFileDescriptor directory;
};

// The name of the file beside a value that holds its type; empty when memory runs out.
std::string typeFileName(const char* valueName) noexcept
{
    try {
        return std::string(valueName) + ".type";
    } catch (const std::bad_alloc&) {
        // A real result ends in ".type" and so is never empty, which lets callers take an empty
        // one as out of memory.
        return {};
    }
}

// Reads up to size bytes; answers how many were read, -1 on failure (errno set).
ssize_t readAll(int file, uint8_t* data, std::size_t size) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(file, data + done, size - done);
        // The end of the file: a file shorter than size gives a smaller count, not an error.
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += std::size_t(got);
    }
    return ssize_t(done);
}

bool writeAll(int file, const uint8_t* data, std::size_t size) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        // write may take only a part: if 6 of 10 bytes went, the next call sends 4 from offset 6.
        const ssize_t put = write(file, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += std::size_t(put);
    }
    return true;
}

// The value's type: the decimal number in its type file, 1 when there is none or it holds
// something else.
uint32_t readValueType(int directory, const char* valueName, uint32_t& type) noexcept
{
    type = kRegistryTypeString;
    const std::string name = typeFileName(valueName);
    if (name.empty()) return kWin32ErrorNotEnoughMemory;
    const tFileDescriptor file(openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC));
    // Having no type file is the normal state of a string value, so ENOENT is success with the
    // default set above.
    if (!file.isOpen()) return errno == ENOENT ? 0 : win32ErrorOf(errno);
    uint8_t text[32];
    const ssize_t length = readAll(file.get(), text, sizeof text);
    if (length < 0) return win32ErrorOf(errno);
    const char* begin = reinterpret_cast<const char*>(text);
    const char* end = begin + length;
    // A file edited by hand often ends in a line break, so "7\n" must read as 7. Leading blanks
    // are not dropped, and from_chars does not skip them.
    while (end > begin && (end[-1] == '\n' || end[-1] == '\r' || end[-1] == ' '))
        --end;
    uint32_t number = 0;
    const auto parsed = std::from_chars(begin, end, number);
    // The whole text must be one number that fits 32 bits. "7x" stops short of the end, "-3" has
    // no digits where an unsigned number must start, and 4294967296 overflows; each leaves the
    // type a string.
    if (begin != end && parsed.ec == std::errc() && parsed.ptr == end) type = number;
    return 0;
}

uint32_t writeFile(int directory, const char* name, const void* data, std::size_t size) noexcept
{
    // O_TRUNC empties an existing file first, so a shorter value keeps no tail of a longer one.
    const tFileDescriptor file(
        openat(directory, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.isOpen()) return win32ErrorOf(errno);
    if (!writeAll(file.get(), static_cast<const uint8_t*>(data), size)) return win32ErrorOf(errno);
    return 0;
}

// Removes the type file, so that the value reads as a string.
uint32_t removeTypeFile(int directory, const char* valueName) noexcept
{
    const std::string name = typeFileName(valueName);
    if (name.empty()) return kWin32ErrorNotEnoughMemory;
    if (unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) return win32ErrorOf(errno);
    return 0;
}

// Creates the directory and every missing one above it.
uint32_t makeDirectories(std::string& path) noexcept
{
    // Each slash after the first character, and then the end, is turned into a terminator for one
    // mkdir: "/a/b" makes "/a" and then "/a/b". The path is whole again after each step.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const char saved = path[i];
        path[i] = '\0';
        const int made = mkdir(path.c_str(), 0755);
        const int failure = errno;
        path[i] = saved;
        // EEXIST is what the upper directories usually answer. A plain file in the way answers it
        // too, and is then refused when openKeyDirectory opens the path with O_DIRECTORY.
        if (made != 0 && failure != EEXIST) return win32ErrorOf(failure);
    }
    return 0;
}

// Opens the key's directory, creating it and the ones above it first when asked to.
uint32_t openKeyDirectory(const char* subKey, bool create, tFileDescriptor& directory) noexcept
{
    std::string path;
    uint32_t error = keyDirectory(subKey, path);
    if (error != 0) return error;
    if (create) {
        error = makeDirectories(path);
        if (error != 0) return error;
    }
    directory = tFileDescriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.isOpen() ? 0 : win32ErrorOf(errno);
}

struct tCloseDirectory {
    void operator()(DIR* directory) const noexcept { closedir(directory); }
};

} // namespace

// The access argument is not used; the permissions of the files decide. On success the caller owns
// the key and gives it back through closeKey; on failure key is null.
uint32_t openLocalMachineKey(const char* subKey, uint32_t, tRegistryKey& key) noexcept
{
    key = nullptr;
    if (const uint32_t failure = registryReadHookAnswer(tRegistryRead::openKey)) return failure;
    tFileDescriptor directory;
    const uint32_t error = openKeyDirectory(subKey, false, directory);
    if (error != 0) return error;
    auto* record = new (std::nothrow) tKeyRecord{std::move(directory)};
    if (record == nullptr) return kWin32ErrorNotEnoughMemory;
    key = record;
    return 0;
}

// With null data only the type and the size are answered. A buffer that is too small gets no
// bytes, but the size it needs: for a value of 10 bytes and *size 4, *size becomes 10 and the
// answer is kWin32ErrorMoreData. The type is stored before the buffer is judged, so the caller has
// it in that case too.
uint32_t queryValue(tRegistryKey key, const char* valueName, uint32_t* type, uint8_t* data,
                    uint32_t* size) noexcept
{
    if (const uint32_t failure = registryQueryHookAnswer(data)) return failure;
    if (key == nullptr) return kWin32ErrorInvalidHandle;
    if (!isValueFileName(valueName)) return kWin32ErrorInvalidName;
    if (data != nullptr && size == nullptr) return kWin32ErrorInvalidParameter;
    const int directory = static_cast<tKeyRecord*>(key)->directory.get();

    const tFileDescriptor file(openat(directory, valueName, O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return win32ErrorOf(errno);
    // Opening a directory for reading succeeds, so only its status tells a subkey from a value.
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return win32ErrorOf(errno);
    if (!S_ISREG(status.st_mode)) return kWin32ErrorFileNotFound; // a subkey, not a value
    if (uint64_t(status.st_size) > UINT32_MAX) return kWin32ErrorFileTooLarge;
    // Also the limit of the read below, so a file that grows in the meantime cannot overrun the
    // caller's buffer.
    const auto needed = static_cast<uint32_t>(status.st_size);

    uint32_t valueType = 0;
    const uint32_t typeError = readValueType(directory, valueName, valueType);
    if (typeError != 0) return typeError;
    if (type != nullptr) *type = valueType;

    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        return kWin32ErrorMoreData;
    }
    // The file may have shrunk since; what is there now is the value.
    const ssize_t got = readAll(file.get(), data, needed);
    if (got < 0) return win32ErrorOf(errno);
    *size = static_cast<uint32_t>(got);
    return 0;
}

void closeKey(tRegistryKey key) noexcept
{
    // Deleting null does nothing, so the key of a failed open may be passed here as well.
    delete static_cast<tKeyRecord*>(key);
}

uint32_t writeLocalMachineValue(const char* subKey, const char* valueName, uint32_t type,
                                const void* data, uint32_t size) noexcept
{
    if (!isValueFileName(valueName)) return kWin32ErrorInvalidName;
    // Null data with size 0 is allowed and writes an empty value.
    if (data == nullptr && size != 0) return kWin32ErrorInvalidParameter;
    tFileDescriptor directory;
    uint32_t error = openKeyDirectory(subKey, true, directory);
    if (error != 0) return error;
    error = writeFile(directory.get(), valueName, data, size);
    if (error != 0) return error;
    // A string is marked by the lack of a type file; one left from an earlier value of another
    // type would make the new bytes read as that type.
    if (type == kRegistryTypeString) return removeTypeFile(directory.get(), valueName);

    const std::string name = typeFileName(valueName);
    if (name.empty()) return kWin32ErrorNotEnoughMemory;
    // The largest type, 4294967295, takes 10 digits and a terminator, which is not written to the
    // file.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", unsigned(type));
    return writeFile(directory.get(), name.c_str(), text, std::size_t(length));
}

uint32_t deleteLocalMachineValue(const char* subKey, const char* valueName) noexcept
{
    if (!isValueFileName(valueName)) return kWin32ErrorInvalidName;
    tFileDescriptor directory;
    const uint32_t error = openKeyDirectory(subKey, false, directory);
    if (error != 0) return error;
    // A value that is not there is an error, unlike a type file that is not there.
    if (unlinkat(directory.get(), valueName, 0) != 0) return win32ErrorOf(errno);
    return removeTypeFile(directory.get(), valueName);
}

uint32_t deleteLocalMachineKey(const char* subKey) noexcept
{
    std::string path;
    const uint32_t error = keyDirectory(subKey, path);
    if (error != 0) return error;
    std::string root;
    if (keyDirectory(nullptr, root) != 0) return kWin32ErrorNotEnoughMemory;
    // The resolved directories are compared, not subKey itself, so the spelling of the name does
    // not matter.
    if (path == root) return kWin32ErrorAccessDenied; // HKEY_LOCAL_MACHINE itself stays

    tFileDescriptor directory(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) return win32ErrorOf(errno);
    // The listing gets a descriptor of its own, which closedir closes.
    tFileDescriptor listed(dup(directory.get()));
    if (!listed.isOpen()) return win32ErrorOf(errno);
    const std::unique_ptr<DIR, tCloseDirectory> listing(fdopendir(listed.get()));
    if (listing == nullptr) return win32ErrorOf(errno);
    // From here closedir closes the descriptor, and without the release it would be closed twice.
    // Until fdopendir has succeeded it still belongs to listed.
    listed.release();
    // A key with subkeys is refused, as the system's registry does; checked before anything goes.
    for (bool removing : {false, true}) {
        // The checking pass has read to the end, so the removing pass must start over.
        rewinddir(listing.get());
        while (const dirent* entry = readdir(listing.get())) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            struct stat status {};
            // A symbolic link is judged as itself: one that points to a directory counts as a
            // file, and only the link is removed.
            if (fstatat(directory.get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return win32ErrorOf(errno);
            if (S_ISDIR(status.st_mode)) return kWin32ErrorAccessDenied;
            if (removing && unlinkat(directory.get(), name, 0) != 0) return win32ErrorOf(errno);
        }
    }
    // rmdir takes only an empty directory, so a file added since the listing makes it fail rather
    // than being lost.
    if (rmdir(path.c_str()) != 0) return win32ErrorOf(errno);
    return 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
