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

// Where the expert library is looked for when no path is given, most likely first: beside the
// program, and on POSIX also in the lib directory beside the program's bin directory (the
// installed layout).
std::vector<std::string> defaultExpertLibraryPaths();

// The program's arguments as UTF-8 (Windows hands main its arguments in the ANSI code page).
std::vector<std::string> commandLineArguments(int argc, char** argv);

bool isTerminal(std::FILE* stream) noexcept;

// The local calendar time of a moment; false when the system cannot convert it.
bool localTime(std::time_t moment, std::tm& calendar) noexcept;

} // namespace kylcfg::platform
