// Ownership of a loaded driver library: the module is unloaded exactly once, when its owner goes.
#pragma once

#include "module_loader.h"

#include <utility>

namespace nQvKylConfixExpert_15_0 {

class cLoadedModule {
public:
    cLoadedModule() noexcept = default;

    // Loads the library; on failure (reported in status) the owner stays empty.
    cLoadedModule(const char* name, qverr::Status& status) noexcept
    {
        qvdynlib_load(m_handle, name, status);
    }

    cLoadedModule(cLoadedModule&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr))
    {
    }

    cLoadedModule& operator=(cLoadedModule&& other) noexcept
    {
        if (this != &other) {
            qvdynlib_unload(m_handle);
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }

    cLoadedModule(const cLoadedModule&) = delete;
    cLoadedModule& operator=(const cLoadedModule&) = delete;

    ~cLoadedModule() { qvdynlib_unload(m_handle); }

    bool isLoaded() const noexcept { return m_handle != nullptr; }
    tModuleHandle get() const noexcept { return m_handle; }

    // The entry point's address, or null with the failure in status (see qvdynlib_getSymbol).
    void* getSymbol(const char* name, qverr::Status& status) const noexcept
    {
        return qvdynlib_getSymbol(m_handle, name, status);
    }

private:
    tModuleHandle m_handle = nullptr;
};

} // namespace nQvKylConfixExpert_15_0
