/*
 * Runs a caller's function when Ctrl+C or Ctrl+Break reaches the console. The constructor stores
 * the function, publishes its address under the lock and then registers onConsoleEvent; the
 * destructor unregisters first and clears the address afterwards.
 */
#include "platform/interrupt_watch.h"

#include <windows.h>

#include <mutex>
#include <utility>

namespace kylcfg::platform {

namespace {

// The console calls its handlers on a thread of its own; the one watch's handler is kept here.
std::mutex g_handlerLock;
std::function<void()>* g_handler = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) noexcept
{
    // Other events, such as the closing of the console window, get FALSE and pass to the next
    // handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    const std::lock_guard<std::mutex> hold(g_handlerLock);
    if (g_handler == nullptr) return FALSE;
    try {
        (*g_handler)();
    } catch (...) {
    }
    return TRUE;
}

} // namespace

struct tInterruptWatch::tState {
    std::function<void()> handler;
};

tInterruptWatch::tInterruptWatch(std::function<void()> onInterrupt) : m_state(new tState)
{
    m_state->handler = std::move(onInterrupt);
    {
        const std::lock_guard<std::mutex> hold(g_handlerLock);
        g_handler = &m_state->handler;
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

tInterruptWatch::~tInterruptWatch()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    // onConsoleEvent holds this lock while it calls the function, so taking it here waits for a
    // running call to end before the function is destroyed.
    const std::lock_guard<std::mutex> hold(g_handlerLock);
    g_handler = nullptr;
}

} // namespace kylcfg::platform
