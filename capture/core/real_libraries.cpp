#include "real_libraries.h"

#include "capture_platform.h"

#include <utility>
#include <vector>

namespace qvkylcap {

tRealLibraries::tRealLibraries(std::string recordersDirectory)
    : m_recordersDirectory(std::move(recordersDirectory))
{
}

void tRealLibraries::setDirectory(std::string directory)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_directory = std::move(directory);
}

void* tRealLibraries::module(eLibrary library, std::string& reason)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    tSlot& slot = m_slots[static_cast<std::size_t>(library)];
    if (!slot.tried) load(library, slot);
    if (slot.module == nullptr) reason = slot.failure;
    return slot.module;
}

void* tRealLibraries::entry(eLibrary library, const char* function, std::string& reason)
{
    void* const loaded = module(library, reason);
    if (loaded == nullptr) return nullptr;
    void* const found = platform::librarySymbol(loaded, function);
    if (found == nullptr) reason = "the real library does not export " + std::string(function);
    return found;
}

void tRealLibraries::load(eLibrary library, tSlot& slot)
{
    slot.tried = true;
    const std::string file = platform::libraryFileName(libraryName(library));
    const std::string recorder = platform::joinPath(m_recordersDirectory, file);
    const bool named = !m_directory.empty();
    const std::vector<std::string> places =
        named ? std::vector<std::string>{m_directory} : platform::defaultDriverDirectories();
    for (const std::string& place : places) {
        // The recorders' own directory holds the recorder of that name, not the real library.
        if (platform::sameFile(place, m_recordersDirectory)) {
            if (named) slot.failure = place + " is the recorders' own directory";
            continue;
        }
        const std::string candidate = platform::joinPath(place, file);
        if (!platform::fileExists(candidate)) continue;
        if (platform::sameFile(candidate, recorder)) continue;
        std::string error;
        slot.module = platform::loadLibraryAt(candidate, error);
        if (slot.module != nullptr) return;
        slot.failure = candidate + " cannot be loaded: " + error;
        return;
    }
    if (slot.failure.empty())
        slot.failure = named ? "there is no " + file + " in " + m_directory
                             : "no " + file + " was found where the system looks for it";
}

} // namespace qvkylcap
