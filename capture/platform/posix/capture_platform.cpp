#include "capture_platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

namespace qvkylcap::platform {

namespace {

constexpr uint64_t kStep = uint64_t{8} << 20;

} // namespace

tCaptureFile::~tCaptureFile()
{
    close();
}

bool tCaptureFile::create(const std::string& path, std::string& error)
{
    close();
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_handle = descriptor;
    m_fileSize = 0;
    m_written = 0;
    return true;
}

bool tCaptureFile::mapAt(uint64_t offset, std::string& error)
{
    unmap();
    const uint64_t start = offset / kStep * kStep;
    if (m_fileSize < start + kStep) {
        if (::ftruncate(int(m_handle), off_t(start + kStep)) != 0) {
            error = std::strerror(errno);
            return false;
        }
        m_fileSize = start + kStep;
    }
    void* const window =
        ::mmap(nullptr, kStep, PROT_READ | PROT_WRITE, MAP_SHARED, int(m_handle), off_t(start));
    if (window == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    m_window = static_cast<char*>(window);
    m_windowStart = start;
    m_windowSize = kStep;
    return true;
}

void tCaptureFile::unmap() noexcept
{
    if (m_window != nullptr) ::munmap(m_window, m_windowSize);
    m_window = nullptr;
    m_windowSize = 0;
}

std::size_t tCaptureFile::writeThroughFile(uint64_t offset, const char* bytes, std::size_t length,
                                           std::string& error)
{
    const ssize_t written = ::pwrite(int(m_handle), bytes, length, off_t(offset));
    if (written <= 0) error = written < 0 ? std::strerror(errno) : "nothing could be written";
    return written > 0 ? std::size_t(written) : 0;
}

void tCaptureFile::close() noexcept
{
    if (m_handle < 0) return;
    unmap();
    if (::ftruncate(int(m_handle), off_t(m_written)) != 0) {
        // The file keeps zeros after its last line, as after a crash.
    }
    ::close(int(m_handle));
    m_handle = -1;
}

bool tCaptureFile::isOpen() const noexcept
{
    return m_handle >= 0;
}

std::string libraryFileName(std::string_view library)
{
    return "lib" + std::string(library) + ".so";
}

void* loadLibraryAt(const std::string& path, std::string& error)
{
    dlerror();
    void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "the library could not be loaded";
    }
    return library;
}

void* librarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}

std::string moduleDirectoryOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    char resolved[PATH_MAX];
    const std::string file =
        realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

void pinModule(const void*)
{
    // The core is linked with -z nodelete: it stays once loaded.
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool fileExists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::vector<std::string> defaultDriverDirectories()
{
    std::vector<std::string> directories;
    const std::string program = programPath();
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) directories.push_back(program.substr(0, slash));
    std::istringstream search(environmentValue("LD_LIBRARY_PATH"));
    for (std::string directory; std::getline(search, directory, ':');)
        if (!directory.empty()) directories.push_back(directory);
    for (const char* directory :
         {"/usr/local/lib", "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64",
          "/usr/lib64", "/lib", "/usr/lib"})
        directories.emplace_back(directory);
    return directories;
}

std::string operatingSystemText()
{
    struct utsname name {};
    if (uname(&name) != 0) return "POSIX";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

std::string programPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

uint64_t currentThreadId() noexcept
{
    return static_cast<uint64_t>(pthread_self());
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string utcTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm calendar{};
    if (gmtime_r(&now, &calendar) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &calendar);
    return text;
}

std::string lastErrorText()
{
    return std::strerror(errno);
}

} // namespace qvkylcap::platform
