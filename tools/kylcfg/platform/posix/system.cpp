/*
 * Answers what the program asks of a POSIX system through dlopen, /proc, isatty, getenv and plain
 * file calls. Functions with an error parameter return null, an empty string or false on failure
 * and put the reason there; success leaves it untouched. The loader keeps one pending message, so
 * it is cleared with dlerror before a call and read right after it, and no other use of the loader
 * may come between. Library handles count references, so one from openLibrary or openDriverLibrary
 * needs its own closeLibrary.
 */
#include "platform/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <system_error>

namespace kylcfg::platform {

namespace {

std::string lastDlError(const char* fallback)
{
    // dlerror hands out its message once and then forgets it; null means none is pending, and the
    // caller's fallback stands in.
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

std::filesystem::path programDirectoryPath()
{
    std::error_code error;
    // The link /proc/self/exe names the running program whatever the current directory or argv[0]
    // say; where it cannot be read, the empty path tells callers to do without.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

std::string programDirectory()
{
    return programDirectoryPath().string();
}

tLibraryHandle openLibrary(const std::string& path, std::string& error)
{
    dlerror();
    // A relative path without a slash would be searched for on the library path instead.
    const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call,
    // and RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    void* library = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = lastDlError("the library could not be loaded");
    return library;
}

void* librarySymbol(tLibraryHandle library, const char* name, std::string& error)
{
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) error = lastDlError("the library does not export it");
    return symbol;
}

void closeLibrary(tLibraryHandle library) noexcept
{
    if (library != nullptr) dlclose(library);
}

std::string expertLibraryFileName()
{
    return "libqvkylcfe.so";
}

std::string libraryFileName(const std::string& name)
{
    return "lib" + name + ".so";
}

tLibraryHandle openDriverLibrary(const std::string& fileName, std::string& error)
{
    // As the expert looks: a library of that name the process holds already comes first (the
    // recorders kylcfg capture loads), as Windows hands out a loaded module of the name.
    if (void* const loaded = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD)) return loaded;
    const std::filesystem::path directory = programDirectoryPath();
    if (!directory.empty()) {
        std::error_code missing;
        const std::filesystem::path beside = directory / fileName;
        // A file that exists here settles the matter: if it does not load, its error is returned
        // and the system's search is not tried.
        if (std::filesystem::exists(beside, missing)) return openLibrary(beside.string(), error);
    }
    dlerror();
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = lastDlError("the library could not be loaded");
    return library;
}

std::string systemLibrarySearch()
{
    return "where the system's dynamic loader looks (LD_LIBRARY_PATH, the loader's cache and "
           "its library directories)";
}

void* loadedLibrarySymbol(const std::string& fileName, const char* name)
{
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    void* symbol = dlsym(library, name);
    // Only the reference taken here goes: whoever loaded the library keeps it loaded.
    dlclose(library);
    return symbol;
}

std::vector<std::string> defaultExpertLibraryPaths()
{
    const std::filesystem::path directory = programDirectoryPath();
    if (directory.empty()) return {expertLibraryFileName()};
    // For /opt/kyl/bin/kylcfg these are /opt/kyl/bin/libqvkylcfe.so and
    // /opt/kyl/lib/libqvkylcfe.so.
    return {(directory / expertLibraryFileName()).string(),
            (directory.parent_path() / "lib" / expertLibraryFileName()).string()};
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool isTerminal(std::FILE* stream) noexcept
{
    return isatty(fileno(stream)) == 1;
}

std::string userStateDirectory(std::string& error)
{
    // The variable counts only when it holds an absolute path, as the desktop's base directory
    // rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state";
    error = "neither XDG_STATE_HOME nor HOME names a directory";
    return {};
}

bool appendDurably(const std::string& path, const std::string& text, std::string& error)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (done < text.size()) {
        const ssize_t count = ::write(file, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        // write may take only part of the text, so the loop goes on from done; a count of zero is
        // treated as an I/O error, since retrying could loop forever.
        if (count <= 0) {
            error = std::strerror(count < 0 ? errno : EIO);
            written = false;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // write only hands the text to the system's cache; fsync waits for the disk, and its failure
    // counts as a failure of the append.
    if (written && ::fsync(file) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    ::close(file);
    return written;
}

unsigned long processId() noexcept
{
    return static_cast<unsigned long>(::getpid());
}

bool localTime(std::time_t moment, std::tm& calendar) noexcept
{
    return localtime_r(&moment, &calendar) != nullptr;
}

} // namespace kylcfg::platform
