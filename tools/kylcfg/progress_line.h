// The progress of a long operation: on a terminal one line that redraws itself, elsewhere a plain
// line for each new stage.
#pragma once

#include <iosfwd>
#include <string>

namespace kylcfg {

class tProgressLine {
public:
    enum class eMode { live, plain, silent };

    tProgressLine(std::ostream& out, eMode mode) : m_out(out), m_mode(mode) {}

    // The current stage and its text: live, the line shows text; plain, a line is written when
    // the stage differs from the last one; silent, nothing is written.
    void show(const std::string& stage, const std::string& text);

    // The last text: ends the line (silent: nothing).
    void finish(const std::string& text);

private:
    void redraw(const std::string& text);

    std::ostream& m_out;
    const eMode m_mode;
    std::string m_stage;
    std::size_t m_drawn = 0; // characters on the live line
    bool m_started = false;
};

} // namespace kylcfg
