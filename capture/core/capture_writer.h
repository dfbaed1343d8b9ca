// The capture file of the process: its header, one whole line per call written with a single
// write under one lock (so that lines of many threads never mix), sequence numbers without gaps,
// the size bound, and the note that recording stopped. A write that fails stops recording; calls
// go on regardless.
#pragma once

#include "capture_platform.h"
#include "qvkylcap/call_schema.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qvkylcap {

struct tCaptureCounts {
    std::array<uint64_t, kLibraryCount> calls{};
    std::array<uint64_t, kLibraryCount> failures{};
    uint64_t devices = 0;
    uint64_t lines = 0;
    uint64_t bytes = 0;
    bool stopped = false;
    std::string stopReason;
};

class tCaptureWriter {
public:
    // Creates the file and writes the header with the given members (JSON members without
    // braces, or empty); false with the reason in error.
    bool start(const std::string& path, uint64_t maxBytes, const std::string& headerMembers,
               uint64_t startClock, std::string& error);

    // The header again, with these members in place of the first ones; false when it does not
    // fit its line.
    bool rewriteHeader(const std::string& headerMembers);

    bool isRecording() const noexcept { return m_recording.load(std::memory_order_acquire); }

    // One call: body holds its "args" and "answer" members.
    void writeCall(std::size_t function, uint64_t started, uint64_t ended, std::string_view body,
                   bool failed);
    void countCall(std::size_t function, bool failed);
    void noteDevices(uint64_t count);

    // Ends recording and writes why at the end of the file.
    void stop(const std::string& reason);

    // Writes the summary (the counts and the members given) and closes the file.
    void finish(const std::string& summaryMembers);

    tCaptureCounts counts();

private:
    std::string headerLine(const std::string& members) const;
    void stopHolding(const std::string& reason);
    bool append(const std::string& line, std::string& error);
    uint32_t threadNumber();

    std::mutex m_lock;
    platform::tCaptureFile m_file;
    std::atomic<bool> m_recording{false};
    bool m_open = false;
    uint64_t m_maxBytes = 0;
    uint64_t m_offset = 0;
    uint64_t m_startClock = 0;
    uint64_t m_sequence = 0;
    std::string m_fixedHeader;              // the members the core itself gives the header
    std::map<uint64_t, uint32_t> m_threads; // system thread id -> number in the capture
    std::string m_line;
    tCaptureCounts m_counts;
};

} // namespace qvkylcap
