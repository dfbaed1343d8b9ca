// The link manager library, loaded at run time: its session and the attributes of its devices.
#pragma once

#include "i_kyl_manager_wrapper_ex.h"
#include "kyl_manager_codes.h"

#include "deps/driver_session.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdynlib/loaded_module.h"

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

// Loads the link manager and binds the six entry points of the session and the attribute reads.
// The library is called from whichever thread calls the wrapper. The expert closes the session
// while calls of its queue threads may still be on their way, so each call holds the session for
// its length (cDriverSession): finalize waits for the calls under way, and a call after it finds
// no session and throws kKylManErrSoftwareFault without reaching the library.
class cKylManagerWrapper_ex : public iKylManagerWrapper_ex {
public:
    // Loads libraryName (the link manager's file unless a caller names another) and binds the
    // entry points; opens no session. A library or entry point that is missing is thrown as the
    // loader reported it (qvplaterr_invalidParameter), and the library is unloaded again.
    explicit cKylManagerWrapper_ex(const char* libraryName = kKylManagerLibraryName);
    // Closes a session still open, then unloads the library.
    ~cKylManagerWrapper_ex() override;

    cKylManagerWrapper_ex(const cKylManagerWrapper_ex&) = delete;
    cKylManagerWrapper_ex& operator=(const cKylManagerWrapper_ex&) = delete;

    int32_t initialize(uint32_t options) override;
    int32_t initialize() override;
    void finalize() noexcept override;
    bool isInitialized() const noexcept override;

    int32_t waitForNotification(uintptr_t value) override;
    void getDeviceHandle(uintptr_t a, uintptr_t b, uintptr_t c, uint32_t& handle) override;
    void getDeviceAttributeI32(uint32_t handle, uint32_t attribute, int32_t& value) override;
    void getDeviceAttributeUTF8(uint32_t handle, uint32_t attribute, std::string& text) override;

protected:
    // A hold of the session open now, for one call; throws kKylManErrSoftwareFault when there
    // is none.
    cDriverSession::tCall currentSession() const;

    const cLoadedModule& module() const noexcept { return m_module; }

private:
    cLoadedModule m_module;
    cDriverSession m_session;
    decltype(&kylManager_initialize) m_initialize = nullptr;
    decltype(&kylManager_finalize) m_finalize = nullptr;
    decltype(&kylManager_waitForNotification) m_waitForNotification = nullptr;
    decltype(&kylManager_getDeviceHandle) m_getDeviceHandle = nullptr;
    decltype(&kylManager_getDeviceAttributeI32) m_getDeviceAttributeI32 = nullptr;
    decltype(&kylManager_getDeviceAttributeUTF8) m_getDeviceAttributeUTF8 = nullptr;
    bool m_initialized = false;
};

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0
