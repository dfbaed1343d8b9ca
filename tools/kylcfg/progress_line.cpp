/*
 * Redraws one progress line in place: show, notice and finish each take m_lock and then use clear
 * or draw, which take no lock of their own, while m_drawn carries the columns on screen from one
 * call to the next.
 */
#include "progress_line.h"

#include "display_width.h"

#include <ostream>

namespace kylcfg {

void tProgressLine::clear()
{
    if (m_drawn == 0) return;
    m_out << '\r' << std::string(m_drawn, ' ') << '\r';
    m_drawn = 0;
}

void tProgressLine::draw(const std::string& text)
{
    // Back to the line's start, the text, and blanks over what a longer text left.
    const std::size_t width = displayWidth(text);
    m_out << '\r' << text;
    // A 12-column text over a 20-column one needs 8 blanks.
    if (width < m_drawn) m_out << std::string(m_drawn - width, ' ');
    m_drawn = width;
    m_text = text;
    m_out << std::flush;
}

void tProgressLine::show(const std::string& stage, const std::string& text)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_mode == eMode::live) {
        draw(text);
    } else if (m_mode == eMode::plain && (!m_started || stage != m_stage)) {
        m_out << text << '\n' << std::flush;
    }
    m_started = true;
    m_stage = stage;
}

void tProgressLine::notice(const std::string& text)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    // Asked before clear(), which sets m_drawn to 0 and would leave the line undrawn.
    const bool drawn = m_mode == eMode::live && m_drawn != 0;
    clear();
    m_out << text << '\n';
    if (drawn) draw(m_text);
    m_out << std::flush;
}

void tProgressLine::finish()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_mode == eMode::live) clear();
    m_out << std::flush;
}

} // namespace kylcfg
