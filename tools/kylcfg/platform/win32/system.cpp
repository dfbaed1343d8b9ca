/*
 * Answers what the program asks of Windows through the wide-character calls, with UTF-8 on the
 * caller's side: wideFromUtf8 converts texts on their way in and utf8FromWide on their way out.
 * Functions with an error parameter return null, an empty string or false on failure and put the
 * reason there. Where it comes from GetLastError, that is read right after the failed call, before
 * another system call can replace it. Calls that cannot tell the length beforehand are repeated
 * with a larger buffer until the text fits.
 */
#include "platform/system.h"

#include "common/platform/system_error_text.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>

namespace kylcfg::platform {

namespace {

std::wstring wideFromUtf8(const std::string& text)
{
    if (text.empty()) return {};
    // The first call only measures and the second converts. The size is passed explicitly, so no
    // terminator is counted or written; without MB_ERR_INVALID_CHARS, invalid bytes do not make
    // the call fail.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8FromWide(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as the input length the count includes the terminator: "ab" measures 3, and the
    // resize below cuts it back to 2. A length of 1 is an empty text and 0 a failure; both give an
    // empty string.
    if (length <= 1) return {};
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(length - 1);
    return utf8;
}

// The system's text of an error code, with the code.
std::string systemMessage(DWORD code)
{
    return "error " + std::to_string(code) + ": " + qvtool::platform::systemErrorText(code);
}

std::filesystem::path programDirectoryPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and the returned length equals the buffer's size, so
        // only a smaller length proves the path whole; otherwise the buffer doubles, from 260 to
        // 520 and so on.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// CommandLineToArgvW returns the pointer array and its strings as one block, so a single LocalFree
// releases it all.
struct tLocalFree {
    void operator()(LPWSTR* block) const noexcept { LocalFree(block); }
};

} // namespace

std::string programDirectory()
{
    return utf8FromWide(programDirectoryPath().wstring().c_str());
}

tLibraryHandle openLibrary(const std::string& path, std::string& error)
{
    // The library's own directory is searched for what it links; the driver libraries it loads
    // later are looked for as the expert looks for them.
    HMODULE library =
        LoadLibraryExW(wideFromUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) error = systemMessage(GetLastError());
    return library;
}

void* librarySymbol(tLibraryHandle library, const char* name, std::string& error)
{
    const FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
    if (symbol == nullptr) error = systemMessage(GetLastError());
    return reinterpret_cast<void*>(symbol);
}

void closeLibrary(tLibraryHandle library) noexcept
{
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string expertLibraryFileName()
{
    return "qvkylcfe.dll";
}

std::string libraryFileName(const std::string& name)
{
    return name + ".dll";
}

tLibraryHandle openDriverLibrary(const std::string& fileName, std::string& error)
{
    // LoadLibraryExW looks beside the program first, then in the system's directories and
    // PATH, as the expert's loading of a driver library does.
    HMODULE library = LoadLibraryExW(wideFromUtf8(fileName).c_str(), nullptr, 0);
    if (library == nullptr) error = systemMessage(GetLastError());
    return library;
}

std::string systemLibrarySearch()
{
    return "in the system's directories and on PATH";
}

void* loadedLibrarySymbol(const std::string& fileName, const char* name)
{
    const HMODULE library = GetModuleHandleW(wideFromUtf8(fileName).c_str());
    // GetModuleHandleW adds no reference, so there is nothing to free here.
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

std::vector<std::string> defaultExpertLibraryPaths()
{
    const std::filesystem::path directory = programDirectoryPath();
    if (directory.empty()) return {expertLibraryFileName()};
    const std::wstring path = (directory / expertLibraryFileName()).wstring();
    return {utf8FromWide(path.c_str())};
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, tLocalFree> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide.get()[i]));
    return arguments;
}

bool isTerminal(std::FILE* stream) noexcept
{
    // _isatty answers true for every character device, NUL included; only a console has a
    // console mode.
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    return handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

namespace {

// An environment variable's value as UTF-8; empty when it is not set.
std::string environmentText(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        // Zero means unset, but also set to nothing; both give an empty text.
        if (length == 0) return {};
        if (length < value.size()) {
            value.resize(length);
            return utf8FromWide(value.c_str());
        }
        // When the buffer is too small the length returned includes the terminator: a value of 300
        // characters answers 301, and the next call then returns 300, which is below 301 and ends
        // the loop.
        value.resize(length);
    }
}

} // namespace

std::string userStateDirectory(std::string& error)
{
    // XDG_STATE_HOME, where a person sets it, is honoured here as well: one setting then serves
    // kylcfg on every system.
    std::string directory = environmentText(L"XDG_STATE_HOME");
    if (directory.empty()) directory = environmentText(L"LOCALAPPDATA");
    if (directory.empty()) error = "neither XDG_STATE_HOME nor LOCALAPPDATA names a directory";
    return directory;
}

bool appendDurably(const std::string& path, const std::string& text, std::string& error)
{
    // FILE_APPEND_DATA without the general write right makes the text land at the file's end, also
    // when another process has appended meanwhile; OPEN_ALWAYS makes a missing file.
    const HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemMessage(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool done = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                written == text.size();
    if (!done) error = systemMessage(GetLastError());
    // WriteFile may leave the text in the system's cache; FlushFileBuffers waits for the disk. A
    // failure here fails the append though the text may already be in the file.
    if (done && !FlushFileBuffers(file)) {
        error = systemMessage(GetLastError());
        done = false;
    }
    CloseHandle(file);
    return done;
}

unsigned long processId() noexcept
{
    return GetCurrentProcessId();
}

bool localTime(std::time_t moment, std::tm& calendar) noexcept
{
    return localtime_s(&calendar, &moment) == 0;
}

} // namespace kylcfg::platform
