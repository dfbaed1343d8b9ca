// Ctrl-C while a command waits: the handler runs on a thread of its own (never in a signal
// handler), so it may take locks and wake a waiting thread.
#pragma once

#include <functional>
#include <memory>

namespace kylcfg::platform {

class tInterruptWatch {
public:
    // Calls onInterrupt each time the person interrupts the program (Ctrl-C, or a request to
    // terminate), for as long as the watch lives. Only one watch may live at a time.
    explicit tInterruptWatch(std::function<void()> onInterrupt);
    ~tInterruptWatch();

    tInterruptWatch(const tInterruptWatch&) = delete;
    tInterruptWatch& operator=(const tInterruptWatch&) = delete;

private:
    struct tState;
    std::unique_ptr<tState> m_state;
};

} // namespace kylcfg::platform
