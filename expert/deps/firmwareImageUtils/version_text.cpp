/*
 * Reads a firmware version text strictly from left to right and packs its five parts into one
 * integer. parseVersion moves a single cursor through the text; each step either consumes its part
 * or ends the parse with 0, so the order of the calls is the grammar.
 */
#include "version_text.h"

#include <optional>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

class cVersionScanner {
public:
    explicit cVersionScanner(std::string_view text) noexcept : m_text(text) {}

    // A decimal of at most largest, without a leading zero.
    std::optional<uint32_t> number(uint32_t largest) noexcept
    {
        const std::size_t first = m_at;
        uint32_t value = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            value = value * 10 + uint32_t(m_text[m_at] - '0');
            ++m_at;
            // Tested after each digit, so value is within largest before the next multiplication
            // and cannot wrap: 99999999999 against 255 stops at 999.
            if (value > largest) return std::nullopt;
        }
        const std::size_t digits = m_at - first;
        if (digits == 0 || (digits > 1 && m_text[first] == '0')) return std::nullopt;
        return value;
    }

    bool skip(char expected) noexcept
    {
        if (m_at >= m_text.size() || m_text[m_at] != expected) return false;
        ++m_at;
        return true;
    }

    std::optional<uint32_t> phase() noexcept
    {
        if (m_at >= m_text.size()) return std::nullopt;
        constexpr std::string_view kPhases = "dabf";
        // The index in kPhases is the code that gets packed, so the order of the letters matters.
        const std::size_t phase = kPhases.find(m_text[m_at]);
        if (phase == std::string_view::npos) return std::nullopt;
        ++m_at;
        return uint32_t(phase);
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

uint32_t parseVersion(std::string_view text) noexcept
{
    cVersionScanner scan(text);
    const std::optional<uint32_t> major = scan.number(255);
    if (!major || !scan.skip('.')) return 0;
    const std::optional<uint32_t> minor = scan.number(15);
    if (!minor || !scan.skip('.')) return 0;
    const std::optional<uint32_t> fix = scan.number(15);
    if (!fix) return 0;
    const std::optional<uint32_t> phase = scan.phase();
    if (!phase) return 0;
    const std::optional<uint32_t> build = scan.number(16383);
    if (!build) return 0;
    // The limits given to number keep the fields from overlapping. 26.3.0f238 gives 0x1A000000 |
    // 0x300000 | 0 | 0xC000 | 0xEE = 0x1A30C0EE.
    return *major << 24 | *minor << 20 | *fix << 16 | *phase << 14 | *build;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
