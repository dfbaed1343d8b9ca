// The progress of a long operation on standard error: on a terminal one line that redraws
// itself, elsewhere a plain line for each new stage, or nothing. Notices from other threads
// (a Ctrl-C answered) go through it too, so that they never break into the line being drawn.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>

namespace kylcfg {

class tProgressLine {
public:
    enum class eMode { live, plain, silent };

    tProgressLine(std::ostream& out, eMode mode) : m_out(out), m_mode(mode) {}

    // The current stage and its text: live, the line shows text; plain, a line is written when
    // the stage differs from the last one; silent, nothing is written.
    void show(const std::string& stage, const std::string& text);

    // A line of its own, in every mode: live, the progress line is cleared for it and drawn again
    // below it. May be called from any thread.
    void notice(const std::string& text);

    // Live: clears the line, so that what follows starts on an empty line.
    void finish();

private:
    void clear();
    void draw(const std::string& text);

    std::mutex m_lock;
    std::ostream& m_out;
    const eMode m_mode;
    std::string m_stage;
    std::string m_text;      // the text on the live line
    std::size_t m_drawn = 0; // characters on the live line
    bool m_started = false;
};

} // namespace kylcfg
