// What the capture core asks of the operating system: an append-only file written with single
// writes, loading a library by its full path, where a module lies, where real driver libraries
// are looked for by default, and texts for the header. Each platform has its own implementation
// (posix/, win32/), chosen by CMake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvkylcap::platform {

// A file opened for writing from its start. What is written goes into a mapping of the file, so
// that a write costs no call of the system and a crash of the process still keeps it (the pages
// belong to the system); the file grows ahead in steps, and close() cuts it to what was written.
// A file whose program ended without close() ends in zero bytes after its last write.
class tCaptureFile {
public:
    tCaptureFile() = default;
    ~tCaptureFile();
    tCaptureFile(const tCaptureFile&) = delete;
    tCaptureFile& operator=(const tCaptureFile&) = delete;

    // Creates (or empties) the file; false with the system's reason in error.
    bool create(const std::string& path, std::string& error);
    // Writes the bytes at offset; false with the reason in error.
    bool writeAt(uint64_t offset, const char* bytes, std::size_t length, std::string& error);
    // Unmaps the file and cuts it to the end of the furthest write.
    void close() noexcept;
    bool isOpen() const noexcept;

private:
    // Maps the step of the file that holds offset, growing the file when it ends before.
    bool mapAt(uint64_t offset, std::string& error);
    void unmap() noexcept;
    // Writes at offset through the file rather than the mapping; how many bytes were written, 0
    // with the reason in error.
    std::size_t writeThroughFile(uint64_t offset, const char* bytes, std::size_t length,
                                 std::string& error);

    intptr_t m_handle = -1;
    intptr_t m_mapping = -1;  // Windows: the mapping object
    char* m_window = nullptr; // the mapped step
    uint64_t m_windowStart = 0;
    uint64_t m_windowSize = 0;
    uint64_t m_fileSize = 0; // as the system holds it, zeros ahead included
    uint64_t m_written = 0;  // the end of the furthest write
};

// The library file of a driver library on this platform: qvkylmgr.dll, libqvkylmgr.so.
std::string libraryFileName(std::string_view library);

// Loads a library by its full path; null with the reason in error.
void* loadLibraryAt(const std::string& path, std::string& error);
void* librarySymbol(void* library, const char* name);

// The directory of the module that holds address (with no separator at its end); empty when the
// system does not tell.
std::string moduleDirectoryOf(const void* address);

// Keeps the module that holds address loaded until the process ends.
void pinModule(const void* address);

// Whether two paths name one file or directory; false when either does not exist.
bool sameFile(const std::string& a, const std::string& b);
bool fileExists(const std::string& path);

// path/name with the platform's separator.
std::string joinPath(const std::string& directory, const std::string& name);

// Where a real driver library is looked for when no directory is named: Windows' system
// directory; on POSIX the program's directory, then LD_LIBRARY_PATH, then the system's library
// directories.
std::vector<std::string> defaultDriverDirectories();

// The operating system and its version; the running program's path.
std::string operatingSystemText();
std::string programPath();

// A number the system gives the calling thread, unlike that of every other thread running.
uint64_t currentThreadId() noexcept;

// The value of an environment variable, or empty.
std::string environmentValue(const char* name);

// The time now in UTC as ISO 8601 (2025-06-01T12:34:56Z).
std::string utcTimeText();

// The system's text of the last error of a library load or a file operation.
std::string lastErrorText();

} // namespace qvkylcap::platform
