// What kylcfg reads from outside it: the PCI locations, tags and numbers a person types, and the
// lines of the update history file. The first byte chooses the reader, the rest is its text. Any
// text must be read without a crash or an exception, to what the reader's own rules allow: the
// parts of a PCI location within PCI's ranges, a tag whose name reads back as the tag, numbers
// that print back as read, an order of names that is a strict weak order on every pair, no more
// updates than the history holds lines.
#include "display_width.h"
#include "item_selection.h"
#include "natural_order.h"
#include "number_text.h"
#include "tag_names.h"
#include "update_history.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void pciLocation(const std::string& text)
{
    std::string reason;
    const std::optional<kylcfg::tPciPattern> pattern = kylcfg::parsePciPattern(text, reason);
    if (!pattern) {
        check(!reason.empty());
        return;
    }
    check(pattern->text == text);
    check(!pattern->bus || *pattern->bus <= 0xFF);
    check(!pattern->device || *pattern->device <= 0x1F);
    check(!pattern->function || *pattern->function <= 7);
}

void tag(const std::string& text)
{
    if (const std::optional<uint32_t> tag = kylcfg::parseTag(text)) {
        const std::string name = kylcfg::tagName(*tag);
        if (!name.empty()) check(kylcfg::parseTag(name) == tag);
        check(kylcfg::parseTag(kylcfg::tagHex(*tag)) == tag);
    } else if (const std::optional<std::string> meant = kylcfg::nearestTagName(text)) {
        check(kylcfg::parseTag(*meant).has_value());
    }
}

void numbers(const std::string& text)
{
    if (const std::optional<uint32_t> number = kylcfg::parseNumber(text))
        check(kylcfg::parseNumber(std::to_string(*number)) == number);
    if (const std::optional<double> seconds = kylcfg::parseSeconds(text))
        check(std::isfinite(*seconds));
    // Any split of the text into two names orders them one way at most, and none before itself.
    const std::string a = text.substr(0, text.size() / 2);
    const std::string b = text.substr(text.size() / 2);
    check(!kylcfg::naturallyBefore(a, a));
    check(!(kylcfg::naturallyBefore(a, b) && kylcfg::naturallyBefore(b, a)));
    check(kylcfg::displayWidth(text) <= 2 * text.size());
}

void history(const std::string& text)
{
    std::istringstream lines(text);
    std::size_t unreadable = 0;
    const std::vector<kylcfg::tUpdateEntry> entries = kylcfg::parseUpdateHistory(lines, unreadable);
    std::size_t count = 0;
    std::istringstream again(text);
    for (std::string line; std::getline(again, line);)
        ++count;
    check(entries.size() + unreadable <= count);
    for (const kylcfg::tUpdateEntry& entry : entries)
        check(!entry.result.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        pciLocation(text);
        break;
    case 1:
        tag(text);
        break;
    case 2:
        numbers(text);
        break;
    default:
        history(text);
        break;
    }
    return 0;
}
