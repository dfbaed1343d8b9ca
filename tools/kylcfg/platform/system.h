// What kylcfg asks of the operating system: loading a library by path, where the program is, the
// command line as UTF-8, whether standard output is a terminal, and the local time. Each platform
// has its own implementation (platform/posix, platform/win32), chosen by CMake.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace kylcfg::platform {

// An opaque handle of a loaded library.
using tLibraryHandle = void*;

// Loads the library at a UTF-8 path; null with the system's reason in error when it cannot.
tLibraryHandle openLibrary(const std::string& path, std::string& error);

// The address of an exported function; null with the reason in error when it is not there.
void* librarySymbol(tLibraryHandle library, const char* name, std::string& error);

void closeLibrary(tLibraryHandle library) noexcept;

// The file name of the expert library on this platform (libqvkylcfe.so, qvkylcfe.dll).
std::string expertLibraryFileName();

// The file name of a library on this platform: qvkylmgr is libqvkylmgr.so, qvkylmgr.dll.
std::string libraryFileName(const std::string& name);

// The directory of the running program, as UTF-8; empty when the system does not tell.
std::string programDirectory();

// Loads a library by its file name as the expert loads a driver library: beside the program
// first, then through the system's search (on POSIX dlopen's, on Windows LoadLibraryEx's).
// Null with the reason of the last try in error when it cannot.
tLibraryHandle openDriverLibrary(const std::string& fileName, std::string& error);

// The words for where openDriverLibrary looks after the program's directory.
std::string systemLibrarySearch();

// The address of an exported function of a library that is already loaded in the process, by
// its file name; null when the library is not loaded or does not export it. The library is not
// loaded by this, and must stay loaded while the address is used.
void* loadedLibrarySymbol(const std::string& fileName, const char* name);

// Where the expert library is looked for when no path is given, most likely first: beside the
// program, and on POSIX also in the lib directory beside the program's bin directory (the
// installed layout).
std::vector<std::string> defaultExpertLibraryPaths();

// The program's arguments as UTF-8 (Windows hands main its arguments in the ANSI code page).
std::vector<std::string> commandLineArguments(int argc, char** argv);

bool isTerminal(std::FILE* stream) noexcept;

// The user's directory for the state programs keep (POSIX: $XDG_STATE_HOME, else
// ~/.local/state; Windows: %LOCALAPPDATA%), as UTF-8; empty with the reason in error when the
// environment names none.
std::string userStateDirectory(std::string& error);

// Appends text to the file (made when it is missing) in one write and waits until the system has
// it on disk, so that it survives a crash of the program or of the system right after; false
// with the system's reason in error when it cannot.
bool appendDurably(const std::string& path, const std::string& text, std::string& error);

// The process's identifier.
unsigned long processId() noexcept;

// The local calendar time of a moment; false when the system cannot convert it.
bool localTime(std::time_t moment, std::tm& calendar) noexcept;

} // namespace kylcfg::platform
