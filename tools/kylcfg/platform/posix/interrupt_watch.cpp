#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace kylcfg::platform {

namespace {

constexpr char kInterrupted = 'i';
constexpr char kStop = 's';

// The pipe's writing end, for the signal handler: write() is safe there, and the watch's thread
// does the rest.
std::atomic<int> g_signalPipe{-1};

void onSignal(int) noexcept
{
    const int pipe = g_signalPipe.load();
    if (pipe >= 0) {
        const char byte = kInterrupted;
        [[maybe_unused]] const ssize_t written = write(pipe, &byte, 1);
    }
}

// The signals that ask the program to end.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

} // namespace

struct tInterruptWatch::tState {
    int pipe[2] = {-1, -1};
    struct sigaction previous[kSignalCount] {};
    std::thread reader;
};

tInterruptWatch::tInterruptWatch(std::function<void()> onInterrupt) : m_state(new tState)
{
    if (::pipe(m_state->pipe) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    const int readEnd = m_state->pipe[0];
    try {
        m_state->reader = std::thread([readEnd, onInterrupt = std::move(onInterrupt)] {
            char byte = 0;
            for (;;) {
                const ssize_t got = read(readEnd, &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got != 1 || byte == kStop) return;
                onInterrupt();
            }
        });
    } catch (...) {
        close(m_state->pipe[0]);
        close(m_state->pipe[1]);
        throw;
    }
    fcntl(m_state->pipe[1], F_SETFL, O_NONBLOCK);
    g_signalPipe.store(m_state->pipe[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kEndingSignals[i], &action, &m_state->previous[i]);
}

tInterruptWatch::~tInterruptWatch()
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kEndingSignals[i], &m_state->previous[i], nullptr);
    g_signalPipe.store(-1);
    // The writing end is non-blocking, but a pipe this empty always has room for one byte.
    const char byte = kStop;
    while (write(m_state->pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    m_state->reader.join();
    close(m_state->pipe[0]);
    close(m_state->pipe[1]);
}

} // namespace kylcfg::platform
