/*
 * Loads modules, looks up their symbols and unloads them through Win32, with failures described by
 * report in the caller's tSystemError. Each successful loadModule takes a reference on the module,
 * which one unloadModule gives back; symbols must not be used after the last reference is gone.
 */
#include "qvplat/quarks/module.h"

#include "local_free.h"
#include "qvplat/quarks/utf8_prefix.h"

#include <windows.h>

#include <memory>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// The system's own description of an error number, in the user's language.
void report(tSystemError& error, DWORD code) noexcept
{
    constexpr DWORD kFlags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    static_assert(kFlags == 0x1300);
    constexpr DWORD kUserDefaultLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
    static_assert(kUserDefaultLanguage == 0x0400);

    error.api = "win32";
    error.code = code;
    error.message[0] = '\0';
    char* raw = nullptr;
    // With the allocating flag the system stores a pointer to its own buffer where a buffer is
    // normally passed, hence the cast of the address of raw.
    const DWORD length = FormatMessageA(kFlags, nullptr, code, kUserDefaultLanguage,
                                        reinterpret_cast<LPSTR>(&raw), 0, nullptr);
    const std::unique_ptr<char, tLocalFree> text(raw);
    // If the system has no text for the code, the message stays empty and the code alone tells the
    // failure.
    if (length != 0 && text != nullptr)
        copyUtf8Prefix(text.get(), error.message, sizeof error.message);
}

} // namespace

tModuleHandle loadModule(const tWideChar* name, tSystemError& error) noexcept
{
    if (name == nullptr) {
        report(error, ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HMODULE module = LoadLibraryExW(name, nullptr, 0);
    // GetLastError is evaluated before report runs, whose own system calls could change it.
    if (module == nullptr) report(error, GetLastError());
    return module;
}

void* moduleSymbol(tModuleHandle module, const char* name, tSystemError& error) noexcept
{
    // A null name would be taken as ordinal 0.
    if (module == nullptr || name == nullptr) {
        report(error, module == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const FARPROC symbol = GetProcAddress(static_cast<HMODULE>(module), name);
    if (symbol == nullptr) {
        report(error, GetLastError());
        return nullptr;
    }
    return reinterpret_cast<void*>(symbol);
}

void unloadModule(tModuleHandle module) noexcept
{
    if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

bool isModuleLoaded(const tWideChar* name) noexcept
{
    // GetModuleHandleW takes a null name for the program's own module and would answer that it is
    // loaded.
    if (name == nullptr || name[0] == 0) return false;
    return GetModuleHandleW(name) != nullptr;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
