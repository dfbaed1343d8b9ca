#include "capture_platform.h"

#include <windows.h>

#include <ctime>
#include <memory>

namespace qvkylcap::platform {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(length > 0 ? std::size_t(length) : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

std::string utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length,
                            nullptr, nullptr);
    return result;
}

std::string messageOf(DWORD code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text != nullptr ? std::string(text, length) : "";
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

struct tHandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using tOwnedHandle = std::unique_ptr<void, tHandleCloser>;

// The volume and index of a file or directory, which name it whatever the path.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information)
{
    const HANDLE opened =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const tOwnedHandle handle(opened);
    return GetFileInformationByHandle(handle.get(), &information) != 0;
}

// The file of a module (null: the program), empty when the system does not tell.
std::wstring modulePath(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

HMODULE moduleOf(const void* address, DWORD flags)
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

} // namespace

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
    const HANDLE file =
        CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = messageOf(GetLastError());
        return false;
    }
    m_handle = reinterpret_cast<intptr_t>(file);
    m_fileSize = 0;
    m_written = 0;
    return true;
}

bool tCaptureFile::mapAt(uint64_t offset, std::string& error)
{
    unmap();
    const uint64_t start = offset / kStep * kStep;
    const uint64_t size = start + kStep > m_fileSize ? start + kStep : m_fileSize;
    // A mapping larger than the file makes the file as large.
    const HANDLE mapping =
        CreateFileMappingW(reinterpret_cast<HANDLE>(m_handle), nullptr, PAGE_READWRITE,
                           DWORD(size >> 32), DWORD(size & 0xFFFFFFFF), nullptr);
    if (mapping == nullptr) {
        error = messageOf(GetLastError());
        return false;
    }
    void* const window = MapViewOfFile(mapping, FILE_MAP_WRITE, DWORD(start >> 32),
                                       DWORD(start & 0xFFFFFFFF), SIZE_T(kStep));
    if (window == nullptr) {
        error = messageOf(GetLastError());
        CloseHandle(mapping);
        return false;
    }
    m_mapping = reinterpret_cast<intptr_t>(mapping);
    m_fileSize = size;
    m_window = static_cast<char*>(window);
    m_windowStart = start;
    m_windowSize = kStep;
    return true;
}

void tCaptureFile::unmap() noexcept
{
    if (m_window != nullptr) UnmapViewOfFile(m_window);
    if (m_mapping != -1) CloseHandle(reinterpret_cast<HANDLE>(m_mapping));
    m_window = nullptr;
    m_mapping = -1;
    m_windowSize = 0;
}

std::size_t tCaptureFile::writeThroughFile(uint64_t offset, const char* bytes, std::size_t length,
                                           std::string& error)
{
    OVERLAPPED place{};
    place.Offset = DWORD(offset & 0xFFFFFFFF);
    place.OffsetHigh = DWORD(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(m_handle), bytes, DWORD(length), &written, &place) ||
        written == 0) {
        error = messageOf(GetLastError());
        return 0;
    }
    return written;
}

void tCaptureFile::close() noexcept
{
    if (m_handle == -1) return;
    unmap();
    LARGE_INTEGER end{};
    end.QuadPart = LONGLONG(m_written);
    if (SetFilePointerEx(reinterpret_cast<HANDLE>(m_handle), end, nullptr, FILE_BEGIN))
        SetEndOfFile(reinterpret_cast<HANDLE>(m_handle));
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

bool tCaptureFile::isOpen() const noexcept
{
    return m_handle != -1;
}

std::string libraryFileName(std::string_view library)
{
    return std::string(library) + ".dll";
}

void* loadLibraryAt(const std::string& path, std::string& error)
{
    // What the library links is looked for in its own directory first, which takes a full path.
    const std::wstring given = wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0) {
            full = given;
            break;
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    const HMODULE library = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) error = messageOf(GetLastError());
    return library;
}

void* librarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string moduleDirectoryOf(const void* address)
{
    const HMODULE module = moduleOf(address, GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    if (module == nullptr) return {};
    const std::wstring path = modulePath(module);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::string() : utf8(path.substr(0, separator));
}

void pinModule(const void* address)
{
    moduleOf(address, GET_MODULE_HANDLE_EX_FLAG_PIN);
}

bool sameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (!fileIdentity(a, first) || !fileIdentity(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool fileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty()) return name;
    const char last = directory.back();
    return last == '\\' || last == '/' ? directory + name : directory + "\\" + name;
}

std::vector<std::string> defaultDriverDirectories()
{
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return {utf8(std::wstring(directory, length))};
}

std::string operatingSystemText()
{
    // GetVersionEx answers what the program's manifest allows; ntdll tells the truth.
    using tGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto getVersion =
        ntdll != nullptr ? reinterpret_cast<tGetVersion>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion == nullptr || getVersion(&version) != 0) return "Windows";
    return "Windows " + std::to_string(version.dwMajorVersion) + "." +
           std::to_string(version.dwMinorVersion) + "." + std::to_string(version.dwBuildNumber);
}

std::string programPath()
{
    return utf8(modulePath(nullptr));
}

uint64_t currentThreadId() noexcept
{
    // Not std::this_thread: a DLL's C++ runtime here has no thread functions of its own.
    return GetCurrentThreadId();
}

std::string environmentValue(const char* name)
{
    const std::wstring key = wide(name);
    const DWORD length = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (length == 0) return {};
    std::wstring value(length, L'\0');
    const DWORD copied = GetEnvironmentVariableW(key.c_str(), value.data(), length);
    value.resize(copied < length ? copied : 0);
    return utf8(value);
}

std::string utcTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm calendar{};
    if (gmtime_s(&calendar, &now) != 0) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &calendar);
    return text;
}

std::string lastErrorText()
{
    return messageOf(GetLastError());
}

} // namespace qvkylcap::platform
