#include "capture_writer.h"

#include "json_text.h"
#include "qvkylcap/capture_format.h"

#include <charconv>

namespace qvkylcap {

namespace {

void appendNumber(std::string& line, uint64_t value)
{
    char digits[24];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendMember(std::string& line, std::string_view key, std::string_view text)
{
    if (line.back() != '{') line += ',';
    appendJsonString(line, key);
    line += ':';
    appendJsonString(line, text);
}

void appendMembers(std::string& line, const std::string& members)
{
    if (members.empty()) return;
    if (line.back() != '{') line += ',';
    line += members;
}

} // namespace

bool tCaptureWriter::start(const std::string& path, uint64_t maxBytes,
                           const std::string& headerMembers, uint64_t startClock,
                           std::string& error)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_file.create(path, error)) return false;
    m_open = true;
    m_counts = tCaptureCounts{};
    m_sequence = 0;
    m_offset = 0;
    m_threads.clear();
    m_maxBytes = maxBytes;
    m_startClock = startClock;
    m_fixedHeader = "{\"format\":";
    appendJsonString(m_fixedHeader, kFormatName);
    m_fixedHeader += ",\"version\":" + std::to_string(kFormatVersion);
    appendMember(m_fixedHeader, "time", platform::utcTimeText());
    appendMember(m_fixedHeader, "os", platform::operatingSystemText());
    appendMember(m_fixedHeader, "program", platform::programPath());
    if (!append(headerLine(headerMembers), error)) {
        m_file.close();
        m_open = false;
        return false;
    }
    m_recording.store(true, std::memory_order_release);
    return true;
}

std::string tCaptureWriter::headerLine(const std::string& members) const
{
    std::string line = m_fixedHeader;
    appendMembers(line, members);
    line += '}';
    // Blanks after the object keep room for a longer header written in place later.
    if (line.size() < kHeaderLineWidth) line.append(kHeaderLineWidth - line.size(), ' ');
    line += '\n';
    return line;
}

bool tCaptureWriter::rewriteHeader(const std::string& headerMembers)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_open) return false;
    const std::string line = headerLine(headerMembers);
    if (line.size() != kHeaderLineWidth + 1) return false;
    std::string error;
    return m_file.writeAt(0, line.data(), line.size(), error);
}

uint32_t tCaptureWriter::threadNumber()
{
    const auto [found, added] =
        m_threads.try_emplace(platform::currentThreadId(), uint32_t(m_threads.size() + 1));
    return found->second;
}

void tCaptureWriter::writeCall(std::size_t function, uint64_t started, uint64_t ended,
                               std::string_view body, bool failed)
{
    const tCallSchema& schema = kCallSchemas[function];
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto library = static_cast<std::size_t>(schema.library);
    ++m_counts.calls[library];
    if (failed) ++m_counts.failures[library];
    if (!m_recording.load(std::memory_order_relaxed)) return;
    try {
        // One buffer for every line, under the lock: no allocation once it has grown.
        std::string& line = m_line;
        line.assign("{\"seq\":");
        appendNumber(line, m_sequence + 1);
        line += ",\"t\":";
        appendSeconds(line, started > m_startClock ? started - m_startClock : 0);
        line += ",\"thread\":";
        appendNumber(line, threadNumber());
        line += ",\"lib\":\"";
        line += libraryName(schema.library);
        line += "\",\"fn\":\"";
        line += schema.function;
        line += "\",";
        line += body;
        line += ",\"dur\":";
        appendSeconds(line, ended > started ? ended - started : 0);
        line += "}\n";
        if (m_offset + line.size() > m_maxBytes) {
            stopHolding("the size bound of " + std::to_string(m_maxBytes) + " bytes was reached");
            return;
        }
        std::string error;
        if (!append(line, error)) {
            stopHolding("the capture file could not be written: " + error);
            return;
        }
        ++m_sequence;
        ++m_counts.lines;
    } catch (...) {
        stopHolding("memory ran out while a line was composed");
    }
}

void tCaptureWriter::countCall(std::size_t function, bool failed)
{
    const auto library = static_cast<std::size_t>(kCallSchemas[function].library);
    const std::lock_guard<std::mutex> hold(m_lock);
    ++m_counts.calls[library];
    if (failed) ++m_counts.failures[library];
}

void tCaptureWriter::noteDevices(uint64_t count)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_counts.devices = count;
}

void tCaptureWriter::stop(const std::string& reason)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    stopHolding(reason);
}

void tCaptureWriter::stopHolding(const std::string& reason)
{
    if (!m_recording.exchange(false)) return;
    m_counts.stopped = true;
    m_counts.stopReason = reason;
    try {
        std::string line = "{";
        appendMember(line, "stopped", reason);
        line += ",\"afterSeq\":" + std::to_string(m_sequence) + "}\n";
        // Past the bound too: a person must be told why the calls end here.
        std::string error;
        append(line, error);
    } catch (...) {
        // The note is lost; the file ends with the last whole line.
    }
}

bool tCaptureWriter::append(const std::string& line, std::string& error)
{
    if (!m_file.writeAt(m_offset, line.data(), line.size(), error)) return false;
    m_offset += line.size();
    m_counts.bytes = m_offset;
    return true;
}

void tCaptureWriter::finish(const std::string& summaryMembers)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_open) return;
    m_recording.store(false, std::memory_order_release);
    try {
        std::string line = "{\"summary\":{\"calls\":{";
        for (std::size_t i = 0; i < kLibraryCount; ++i) {
            if (i > 0) line += ',';
            appendJsonString(line, libraryName(static_cast<eLibrary>(i)));
            line += ':' + std::to_string(m_counts.calls[i]);
        }
        line += "},\"failures\":{";
        for (std::size_t i = 0; i < kLibraryCount; ++i) {
            if (i > 0) line += ',';
            appendJsonString(line, libraryName(static_cast<eLibrary>(i)));
            line += ':' + std::to_string(m_counts.failures[i]);
        }
        line += "},\"devices\":" + std::to_string(m_counts.devices) +
                ",\"lines\":" + std::to_string(m_counts.lines) + ",\"stopped\":";
        if (m_counts.stopped)
            appendJsonString(line, m_counts.stopReason);
        else
            line += "null";
        appendMembers(line, summaryMembers);
        line += "}}\n";
        std::string error;
        append(line, error);
    } catch (...) {
        // The file ends without its summary, as a capture cut short does.
    }
    m_file.close();
    m_open = false;
}

tCaptureCounts tCaptureWriter::counts()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_counts;
}

} // namespace qvkylcap
