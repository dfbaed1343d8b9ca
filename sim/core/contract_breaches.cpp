/*
 * Turns a driver call that broke the contract into one line of text, counts it and keeps the text
 * while there is room.
 */
#include "contract_breaches.h"

#include <cinttypes>
#include <cstdio>

namespace qvsim {

std::string hexText(uint64_t value)
{
    // "0x", at most 16 digits and the final NUL take 19 bytes, so any 64-bit value fits.
    char number[24];
    std::snprintf(number, sizeof(number), "0x%" PRIx64, value);
    return number;
}

std::string describeCall(DriverFunction function, const CallArguments& arguments)
{
    std::string text = infoOf(function).name;
    text += '(';
    for (uint32_t i = 0; i < arguments.count; ++i) {
        if (i > 0) text += ", ";
        text += hexText(arguments.values[i]);
    }
    if (arguments.text[0] != '\0') {
        // Without numbers before it the text opens the list and takes no comma.
        text += arguments.count == 0 ? "\"" : ", \"";
        text += arguments.text.data();
        text += '"';
    }
    text += ')';
    return text;
}

void ContractBreaches::record(DriverFunction function, const CallArguments& arguments,
                              std::string_view what)
{
    ++m_count;
    std::string text = describeCall(function, arguments);
    text += ": ";
    text += what;
    if (m_echo) {
        std::fprintf(stderr, "qvkylsim: driver contract broken: %s\n", text.c_str());
        std::fflush(stderr);
    }
    // Comes last because it moves the text away. Once kKept texts are held the oldest stay and
    // newer ones are just counted.
    if (m_kept.size() < kKept) m_kept.push_back(std::move(text));
}

const std::string* ContractBreaches::at(std::size_t index) const noexcept
{
    return index < m_kept.size() ? &m_kept[index] : nullptr;
}

void ContractBreaches::clear() noexcept
{
    m_kept.clear();
    m_count = 0;
}

} // namespace qvsim
