#include "progress_line.h"

#include <ostream>

namespace kylcfg {

void tProgressLine::redraw(const std::string& text)
{
    // Back to the line's start, the text, and blanks over what a longer text left.
    m_out << '\r' << text;
    if (text.size() < m_drawn) m_out << std::string(m_drawn - text.size(), ' ');
    m_drawn = text.size();
    m_out << std::flush;
}

void tProgressLine::show(const std::string& stage, const std::string& text)
{
    if (m_mode == eMode::live) {
        redraw(text);
    } else if (m_mode == eMode::plain && (!m_started || stage != m_stage)) {
        m_out << text << '\n' << std::flush;
    }
    m_started = true;
    m_stage = stage;
}

void tProgressLine::finish(const std::string& text)
{
    if (m_mode == eMode::live && m_started) {
        redraw(text);
        m_out << '\n' << std::flush;
    } else if (m_mode != eMode::silent) {
        m_out << text << '\n' << std::flush;
    }
}

} // namespace kylcfg
