// Ctrl-C and its kin while a command runs: the handler runs on a thread of its own (never in a
// signal handler), so it may take locks and wake a waiting thread.
#pragma once

#include <functional>
#include <memory>

namespace kylcfg::platform {

class tInterruptWatch {
public:
    // Calls onInterrupt each time the program is asked to end, for as long as the watch lives,
    // instead of ending: Ctrl-C, a request to terminate, a closed terminal or remote session,
    // a request to quit (POSIX: SIGINT, SIGTERM, SIGHUP, SIGQUIT; Windows: Ctrl-C, Ctrl-Break,
    // and the console's close, logoff and shutdown events, whose handler returns only once the
    // watch has ended, since Windows ends the process when it returns). Only one watch may live
    // at a time.
    explicit tInterruptWatch(std::function<void()> onInterrupt);
    ~tInterruptWatch();

    tInterruptWatch(const tInterruptWatch&) = delete;
    tInterruptWatch& operator=(const tInterruptWatch&) = delete;

private:
    struct tState;
    std::unique_ptr<tState> m_state;
};

} // namespace kylcfg::platform
