// The real driver libraries the recorders forward to: each loaded once, by its full path, from
// the directory the capture names or from the places the system's own search would look, never
// from the recorders' own directory and never a recorder itself.
#pragma once

#include "qvkylcap/call_schema.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace qvkylcap {

class tRealLibraries {
public:
    // recordersDirectory: where the recorders and the core lie.
    explicit tRealLibraries(std::string recordersDirectory);

    // Where the real libraries are; empty for the default places. Takes effect for libraries
    // not loaded yet.
    void setDirectory(std::string directory);

    // The library's module, loading it on first use; null with the reason in reason.
    void* module(eLibrary library, std::string& reason);

    void* entry(eLibrary library, const char* function, std::string& reason);

private:
    struct tSlot {
        bool tried = false;
        void* module = nullptr;
        void* recorder = nullptr; // held, never let go: see load
        std::string failure;
        // Every entry point of the library, looked up once at its load: kCallSchemas' order,
        // null where the library does not export the function.
        std::array<void*, kFunctionCount> entries{};
    };

    // The library's slot, loading it on first use; its failure in reason when it has no module.
    // Called with m_lock held.
    tSlot& loaded(eLibrary library, std::string& reason);
    void load(eLibrary library, tSlot& slot);
    void lookUpEntries(eLibrary library, tSlot& slot);

    std::mutex m_lock;
    std::string m_recordersDirectory;
    std::string m_directory;
    std::array<tSlot, kLibraryCount> m_slots;
};

} // namespace qvkylcap
