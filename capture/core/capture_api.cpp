// The C interface of the capture core over its one writer and its real libraries.
#include "qvkylcap/capture.h"

#include "capture_platform.h"
#include "capture_writer.h"
#include "qvkylcap/capture_format.h"
#include "real_libraries.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qvkylcap {
namespace {

struct tCaptureCore {
    tCaptureCore()
        : libraries(platform::moduleDirectoryOf(reinterpret_cast<const void*>(&qvkylcap_clock)))
    {
        // Recorders come and go with the expert's loads; the capture and the real libraries
        // stay for the process.
        platform::pinModule(reinterpret_cast<const void*>(&qvkylcap_clock));
    }

    std::mutex startLock;
    bool started = false;
    std::once_flag fromEnvironment;
    tCaptureWriter writer;
    tRealLibraries libraries;
};

tCaptureCore& core()
{
    static tCaptureCore instance;
    return instance;
}

void copyReason(const std::string& text, char* reason, size_t size)
{
    if (reason == nullptr || size == 0) return;
    const std::size_t copied = std::min(text.size(), size - 1);
    std::memcpy(reason, text.data(), copied);
    reason[copied] = '\0';
}

int32_t startCapture(tCaptureCore& state, const std::string& file, const std::string& drivers,
                     uint64_t maxBytes, const std::string& header, std::string& reason)
{
    const std::lock_guard<std::mutex> hold(state.startLock);
    if (state.started) {
        reason = "a capture has been started already";
        return QVKYLCAP_E_ACTIVE;
    }
    state.libraries.setDirectory(drivers);
    if (!state.writer.start(file, maxBytes == 0 ? kDefaultMaxBytes : maxBytes, header,
                            qvkylcap_clock(), reason)) {
        reason = file + ": " + reason;
        return QVKYLCAP_E_FILE;
    }
    state.started = true;
    return QVKYLCAP_OK;
}

// A host other than kylcfg starts a capture through the environment.
void startFromEnvironment(tCaptureCore& state)
{
    std::call_once(state.fromEnvironment, [&] {
        const std::string file = platform::environmentValue("QVKYL_CAPTURE_FILE");
        if (file.empty()) return;
        const std::string bound = platform::environmentValue("QVKYL_CAPTURE_MAX_BYTES");
        const uint64_t maxBytes = bound.empty() ? 0 : std::strtoull(bound.c_str(), nullptr, 10);
        std::string reason;
        startCapture(state, file, platform::environmentValue("QVKYL_CAPTURE_DRIVERS"), maxBytes, "",
                     reason);
    });
}

} // namespace
} // namespace qvkylcap

using namespace qvkylcap;

int32_t qvkylcap_start(const QvKylCapSettings* settings, char* reason, size_t size)
{
    if (settings == nullptr || settings->file == nullptr) return QVKYLCAP_E_INVALID_ARGUMENT;
    try {
        std::string why;
        const int32_t result =
            startCapture(core(), settings->file,
                         settings->driversDirectory != nullptr ? settings->driversDirectory : "",
                         settings->maxBytes,
                         settings->headerMembers != nullptr ? settings->headerMembers : "", why);
        copyReason(why, reason, size);
        return result;
    } catch (...) {
        copyReason("out of memory", reason, size);
        return QVKYLCAP_E_FILE;
    }
}

int32_t qvkylcap_rewriteHeader(const char* headerMembers)
{
    try {
        if (!core().writer.isRecording()) return QVKYLCAP_E_NOT_ACTIVE;
        return core().writer.rewriteHeader(headerMembers != nullptr ? headerMembers : "")
                   ? QVKYLCAP_OK
                   : QVKYLCAP_E_DOES_NOT_FIT;
    } catch (...) {
        return QVKYLCAP_E_DOES_NOT_FIT;
    }
}

int32_t qvkylcap_loadRealLibrary(uint32_t library, char* reason, size_t size)
{
    if (library >= kLibraryCount) return QVKYLCAP_E_INVALID_ARGUMENT;
    try {
        std::string why;
        if (core().libraries.module(static_cast<eLibrary>(library), why) != nullptr)
            return QVKYLCAP_OK;
        copyReason(why, reason, size);
    } catch (...) {
        copyReason("out of memory", reason, size);
    }
    return QVKYLCAP_E_NO_LIBRARY;
}

int32_t qvkylcap_getStatistics(QvKylCapStatistics* statistics)
{
    if (statistics == nullptr) return QVKYLCAP_E_INVALID_ARGUMENT;
    try {
        const tCaptureCounts counts = core().writer.counts();
        *statistics = QvKylCapStatistics{};
        for (std::size_t i = 0; i < kLibraryCount; ++i) {
            statistics->calls[i] = counts.calls[i];
            statistics->failures[i] = counts.failures[i];
        }
        statistics->devices = counts.devices;
        statistics->lines = counts.lines;
        statistics->bytes = counts.bytes;
        statistics->stopped = counts.stopped ? 1 : 0;
        copyReason(counts.stopReason, statistics->stopReason, sizeof statistics->stopReason);
        return QVKYLCAP_OK;
    } catch (...) {
        return QVKYLCAP_E_INVALID_ARGUMENT;
    }
}

int32_t qvkylcap_finish(const char* summaryMembers)
{
    try {
        tCaptureCore& state = core();
        const std::lock_guard<std::mutex> hold(state.startLock);
        if (!state.started) return QVKYLCAP_E_NOT_ACTIVE;
        state.writer.finish(summaryMembers != nullptr ? summaryMembers : "");
        // A later capture of the same process may start afresh.
        state.started = false;
        return QVKYLCAP_OK;
    } catch (...) {
        return QVKYLCAP_E_INVALID_ARGUMENT;
    }
}

int32_t qvkylcap_isRecording(void)
{
    try {
        tCaptureCore& state = core();
        startFromEnvironment(state);
        return state.writer.isRecording() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void* qvkylcap_realEntry(uint32_t library, const char* function)
{
    if (library >= kLibraryCount || function == nullptr) return nullptr;
    try {
        tCaptureCore& state = core();
        startFromEnvironment(state);
        std::string reason;
        return state.libraries.entry(static_cast<eLibrary>(library), function, reason);
    } catch (...) {
        return nullptr;
    }
}

uint64_t qvkylcap_clock(void)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void qvkylcap_writeCall(uint32_t function, uint64_t started, uint64_t ended, const char* body,
                        size_t length, int32_t failed)
{
    if (function >= kFunctionCount || body == nullptr) return;
    core().writer.writeCall(function, started, ended, std::string_view(body, length), failed != 0);
}

void qvkylcap_countCall(uint32_t function, int32_t failed)
{
    if (function >= kFunctionCount) return;
    core().writer.countCall(function, failed != 0);
}

void qvkylcap_noteDevices(uint64_t count)
{
    core().writer.noteDevices(count);
}

void qvkylcap_stopRecording(const char* reason)
{
    try {
        core().writer.stop(reason != nullptr ? reason : "recording failed");
    } catch (...) {
        // Recording is over either way.
    }
}
