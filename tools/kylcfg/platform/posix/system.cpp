/*
 * The POSIX side of the platform functions: loading a shared library, finding the expert beside
 * the program, and small queries about arguments, terminal and time. The library calls return null
 * on failure and put the reason in the caller's string, which stays untouched on success.
 */
#include "platform/system.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kylcfg::platform {

namespace {

std::string lastDlError(const char* fallback)
{
    // dlerror gives null when no error is pending, and reading it clears the message.
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// The directory of the running program, or empty when the system does not tell.
std::filesystem::path programDirectory()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

tLibraryHandle openLibrary(const std::string& path, std::string& error)
{
    dlerror();
    // A relative path without a slash would be searched for on the library path instead.
    const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, not at their first call; RTLD_LOCAL keeps the
    // library's symbols from libraries loaded later.
    void* library = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = lastDlError("the library could not be loaded");
    return library;
}

void* librarySymbol(tLibraryHandle library, const char* name, std::string& error)
{
    // Drops any older message, so the text read after a failure belongs to this lookup.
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

std::vector<std::string> defaultExpertLibraryPaths()
{
    const std::filesystem::path directory = programDirectory();
    // Without a known directory the bare name is returned, which openLibrary takes from the
    // current directory.
    if (directory.empty()) return {expertLibraryFileName()};
    // For /opt/kyl/bin/kylcfg this gives /opt/kyl/bin/libqvkylcfe.so, then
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

bool localTime(std::time_t moment, std::tm& calendar) noexcept
{
    return localtime_r(&moment, &calendar) != nullptr;
}

} // namespace kylcfg::platform
