#include "qvplat/quarks/module.h"

#include "module_file_name.h"
#include "qvplat/quarks/code_page.h"
#include "qvplat/quarks/utf8_prefix.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

// Error numbers: dlfcn promises none, and glibc leaves errno as it was, so the code of a failed
// load or lookup is errno only when the call did set it (it is cleared before); otherwise it is
// ELIBACC for a library that could not be loaded and ENOENT for an entry point that is not
// there. The text always comes from dlerror.
namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

constexpr int kLoadFailed = ELIBACC;
constexpr int kSymbolMissing = ENOENT;

void report(tSystemError& error, int code, const char* message) noexcept
{
    error.api = "dlfcn";
    error.code = static_cast<uint32_t>(code);
    copyUtf8Prefix(message == nullptr ? "" : message, error.message, sizeof error.message);
}

// For a failure found before dlfcn is reached: the C library's text of the error number.
void reportErrno(tSystemError& error, int code) noexcept
{
    char text[256];
    report(error, code, strerror_r(code, text, sizeof text));
}

// The loader's own memory ran out: nothing was asked of dlfcn.
void reportOutOfMemory(tSystemError& error) noexcept
{
    reportErrno(error, ENOMEM);
    error.outOfMemory = true;
}

// The name in UTF-8; null when it is not valid UTF-16 or memory runs out (error filled in).
std::unique_ptr<char[]> utf8Name(const tWideChar* name, tSystemError& error) noexcept
{
    uint32_t conversionError = 0;
    const int length = wideToMultiByte(kCodePageUtf8, kWideCharFailOnInvalid, name, -1, nullptr, 0,
                                       conversionError);
    if (length <= 0) {
        reportErrno(error, conversionError == kWin32ErrorNoUnicodeTranslation ? EILSEQ : EINVAL);
        return nullptr;
    }
    std::unique_ptr<char[]> utf8(new (std::nothrow) char[length]);
    if (utf8 == nullptr) {
        reportOutOfMemory(error);
        return nullptr;
    }
    wideToMultiByte(kCodePageUtf8, kWideCharFailOnInvalid, name, -1, utf8.get(), length,
                    conversionError);
    return utf8;
}

// The directory of the running program, with a slash at the end, into directory; left empty when
// it is not known. False when memory runs out.
bool programDirectory(std::string& directory) noexcept
{
    directory.clear();
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || std::size_t(length) >= sizeof path) return true;
    const std::string_view program(path, std::size_t(length));
    const std::size_t slash = program.rfind('/');
    if (slash == std::string_view::npos) return true;
    try {
        directory.assign(program.substr(0, slash + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The file beside the program for a name without a directory, into path; left empty when there
// is none. False when memory runs out: whether there is such a file is then not known.
bool besideProgram(const std::string& fileName, std::string& path) noexcept
{
    path.clear();
    if (fileName.find('/') != std::string::npos) return true;
    if (!programDirectory(path)) return false;
    if (path.empty()) return true;
    try {
        path += fileName;
    } catch (const std::bad_alloc&) {
        path.clear();
        return false;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) path.clear();
    return true;
}

// A name without a directory is, as on Windows, first the library of that name the process has
// loaded already (from wherever it was loaded), then the one beside the program, as Windows
// looks in the application's directory next, and then where dlopen searches. (dlopen's own
// search follows the run path of its caller, which a sanitizer's interceptor of dlopen hides.)
// When memory runs out before the program's directory has been looked at, nothing is opened:
// dlopen's search could find a library of that name somewhere else.
void* openLibrary(const std::string& fileName, tSystemError& error, int mode = RTLD_NOW) noexcept
{
    if (fileName.find('/') == std::string::npos) {
        errno = 0;
        if (void* const loaded = dlopen(fileName.c_str(), mode | RTLD_NOLOAD)) return loaded;
    }
    std::string local;
    if (!besideProgram(fileName, local)) {
        reportOutOfMemory(error);
        return nullptr;
    }
    const char* const path = local.empty() ? fileName.c_str() : local.c_str();
    errno = 0;
    return dlopen(path, mode);
}

} // namespace

tModuleHandle loadModule(const tWideChar* name, tSystemError& error) noexcept
{
    // dlopen of a null or empty name would answer the program itself.
    if (name == nullptr || name[0] == 0) {
        reportErrno(error, EINVAL);
        return nullptr;
    }
    const std::unique_ptr<char[]> utf8 = utf8Name(name, error);
    if (utf8 == nullptr) return nullptr;
    std::string fileName;
    if (!moduleFileName(utf8.get(), fileName)) {
        reportOutOfMemory(error);
        return nullptr;
    }
    dlerror(); // forget an earlier failure
    void* const module = openLibrary(fileName, error);
    if (module == nullptr && !error.outOfMemory) {
        const int code = errno != 0 ? errno : kLoadFailed;
        report(error, code, dlerror());
    }
    return module;
}

void* moduleSymbol(tModuleHandle module, const char* name, tSystemError& error) noexcept
{
    // dlsym of a null handle would search every loaded library.
    if (module == nullptr || name == nullptr) {
        reportErrno(error, EINVAL);
        return nullptr;
    }
    dlerror();
    errno = 0;
    void* const symbol = dlsym(module, name);
    if (symbol == nullptr) {
        const int code = errno != 0 ? errno : kSymbolMissing;
        report(error, code, dlerror());
    }
    return symbol;
}

void unloadModule(tModuleHandle module) noexcept
{
    if (module != nullptr) dlclose(module);
}

bool isModuleLoaded(const tWideChar* name) noexcept
{
    if (name == nullptr || name[0] == 0) return false;
    tSystemError ignored;
    const std::unique_ptr<char[]> utf8 = utf8Name(name, ignored);
    std::string fileName;
    if (utf8 == nullptr || !moduleFileName(utf8.get(), fileName)) return false;
    // A library already loaded answers a reference of its own, which goes again at once.
    void* const module = openLibrary(fileName, ignored, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
