#include "platform/interrupt_watch.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace kylcfg::platform {

namespace {

// The console calls its handlers on a thread of its own; the one watch's handler is kept here,
// and the handler of an event after which Windows ends the process waits here for the watch to
// end.
std::mutex g_handlerLock;
std::condition_variable g_watchEnded;
std::function<void()>* g_handler = nullptr;

// Events after which the process ends as soon as the handler returns.
bool endsOnReturn(DWORD event) noexcept
{
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI onConsoleEvent(DWORD event) noexcept
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !endsOnReturn(event)) return FALSE;
    // The lock is held while the handler runs, so that the watch cannot end meanwhile.
    std::unique_lock<std::mutex> hold(g_handlerLock);
    std::function<void()>* handler = g_handler;
    if (handler == nullptr) return FALSE;
    try {
        (*handler)();
    } catch (...) {
    }
    // Windows gives the process some seconds after such an event; what the watch guards ends
    // within them or is cut short by Windows, never by returning early here.
    if (endsOnReturn(event)) g_watchEnded.wait(hold, [&] { return g_handler != handler; });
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
    {
        const std::lock_guard<std::mutex> hold(g_handlerLock);
        g_handler = nullptr;
    }
    g_watchEnded.notify_all();
}

} // namespace kylcfg::platform
