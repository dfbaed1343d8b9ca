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

tRealLibraries::tSlot& tRealLibraries::loaded(eLibrary library, std::string& reason)
{
    tSlot& slot = m_slots[static_cast<std::size_t>(library)];
    if (!slot.tried) load(library, slot);
    if (slot.module == nullptr) reason = slot.failure;
    return slot;
}

void* tRealLibraries::module(eLibrary library, std::string& reason)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return loaded(library, reason).module;
}

void* tRealLibraries::entry(eLibrary library, const char* function, std::string& reason)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const tSlot& slot = loaded(library, reason);
    if (slot.module == nullptr) return nullptr;
    for (std::size_t i = 0; i < kFunctionCount; ++i)
        if (kCallSchemas[i].library == library && kCallSchemas[i].function == function) {
            if (slot.entries[i] == nullptr)
                reason = "the real library does not export " + std::string(function);
            return slot.entries[i];
        }
    reason = std::string(function) + " is not a function of " + std::string(libraryName(library));
    return nullptr;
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
        // The recorder is held loaded from before its real library is loaded, for as long as the
        // real one stays (the process's life): a load by the bare name takes a module of that
        // name that the process already has, and with the recorder gone, as when every user of it
        // has let it go, that would be the real library, whose calls nothing records.
        std::string error;
        if (platform::fileExists(recorder))
            slot.recorder = platform::loadLibraryAt(recorder, error);
        slot.module = platform::loadLibraryAt(candidate, error);
        if (slot.module != nullptr) {
            lookUpEntries(library, slot);
            return;
        }
        slot.failure = candidate + " cannot be loaded: " + error;
        return;
    }
    if (slot.failure.empty())
        slot.failure = named ? "there is no " + file + " in " + m_directory
                             : "no " + file + " was found where the system looks for it";
}

void tRealLibraries::lookUpEntries(eLibrary library, tSlot& slot)
{
    // All at once, so that nothing looks into the real library later, while an expert may be
    // loading its recorder by name: Wine's loader answers a load by bare name with the module it
    // last looked into when that one has the name. A last lookup in the recorder leaves it the
    // one looked into last.
    const char* last = nullptr;
    for (std::size_t i = 0; i < kFunctionCount; ++i)
        if (kCallSchemas[i].library == library) {
            last = kCallSchemas[i].function.data();
            slot.entries[i] = platform::librarySymbol(slot.module, last);
        }
    if (slot.recorder != nullptr && last != nullptr)
        static_cast<void>(platform::librarySymbol(slot.recorder, last));
}

} // namespace qvkylcap
