/*
 * Implements the platform interface with Win32 and the Microsoft C runtime. Paths and arguments
 * are UTF-8 for the callers and UTF-16 for the system, so wideFromUtf8 and utf8FromWide stand
 * between the two. A failed library call leaves its reason in the caller's error text through
 * systemMessage, while a successful one does not touch that text.
 */
#include "platform/system.h"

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
    // The first call only measures and the second converts. The length is given explicitly, so no
    // terminator is counted; a failed measurement returns 0 and yields an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8FromWide(const wchar_t* text)
{
    // With -1 as the length the count includes the terminating null: "ab" measures 3 and is cut
    // back to 2 below. A result of 1 is an empty text and 0 a failure, and both return an empty
    // string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(length - 1);
    return utf8;
}

// The system's text of an error code, without the line end it carries.
std::string systemMessage(DWORD code)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer
    // passed as the buffer, hence the cast; LocalFree must release it.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length) : "";
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

std::filesystem::path programDirectory()
{
    // GetModuleFileNameW cuts a path that does not fit and returns the full buffer size, so only a
    // smaller result is complete. Otherwise the buffer doubles, from 260 to 520 characters and so
    // on.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// CommandLineToArgvW returns the pointer array and its strings as one block, so a single LocalFree
// releases everything.
struct tLocalFree {
    void operator()(LPWSTR* block) const noexcept { LocalFree(block); }
};

} // namespace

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

std::vector<std::string> defaultExpertLibraryPaths()
{
    const std::filesystem::path directory = programDirectory();
    if (directory.empty()) return {expertLibraryFileName()};
    const std::wstring path = (directory / expertLibraryFileName()).wstring();
    return {utf8FromWide(path.c_str())};
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, tLocalFree> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    // When the system cannot split the command line, main's own arguments are used, in whatever
    // code page they came.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide.get()[i]));
    return arguments;
}

bool isTerminal(std::FILE* stream) noexcept
{
    return _isatty(_fileno(stream)) != 0;
}

bool localTime(std::time_t moment, std::tm& calendar) noexcept
{
    // The Microsoft localtime_s takes the destination first and returns 0 on success.
    return localtime_s(&calendar, &moment) == 0;
}

} // namespace kylcfg::platform
