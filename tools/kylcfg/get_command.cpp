/*
 * Reads chosen properties of one item and prints them as text lines or one JSON object. The tags
 * are parsed first, then the item is resolved, a notice sink is registered and the values are
 * requested. If the expert answers that a refresh is pending, the command waits on the sink until
 * a change notice names the item, then fetches the item's bag anew. Both routes end in the same
 * loop, which looks up each requested tag in the bag and lets a missing one decide the exit code.
 */
#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "notice_sink.h"
#include "platform/interrupt_watch.h"
#include "property_reader.h"
#include "property_text.h"
#include "tag_names.h"
#include "wide_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace kylcfg {

namespace {

std::vector<uint32_t> parseTags(const std::vector<std::string>& texts)
{
    std::vector<uint32_t> tags;
    for (const std::string& text : texts) {
        const std::optional<uint32_t> tag = parseTag(text);
        // One bad tag ends the command before the expert is asked for anything, and the nearest
        // known name is offered when there is one.
        if (!tag) {
            const std::optional<std::string> meant = nearestTagName(text);
            throw tCommandError(kExitUsage,
                                "'" + text + "' is not a tag" +
                                    (meant ? "; did you mean '" + *meant + "'?"
                                           : ": give a number (0x102F000) or a name that 'kylcfg "
                                             "show' prints (FirmwareVersion)"));
        }
        tags.push_back(*tag);
    }
    return tags;
}

std::chrono::steady_clock::time_point deadlineAfter(double seconds)
{
    // The cast turns fractional seconds into whole clock ticks: 2.5 becomes 2500 ticks on a clock
    // that counts milliseconds. A steady clock keeps the wait unaffected by changes to the system
    // time.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

// Waits for the change notice that names the item; false when the deadline or an interrupt
// comes first.
bool awaitChangeOf(tNoticeSink& sink, const std::string& name,
                   std::chrono::steady_clock::time_point deadline)
{
    // The deadline is a fixed point in time, so notices about other items are skipped without
    // lengthening the wait.
    while (std::optional<tNotice> notice = sink.next(deadline)) {
        if (notice->kind == kItemChanged &&
            std::find(notice->names.begin(), notice->names.end(), name) != notice->names.end())
            return true;
    }
    return false;
}

// A requested tag the item does not publish, in the columns of a property line.
std::string absentLine(uint32_t tag, const std::string& name)
{
    char columns[96];
    std::snprintf(columns, sizeof columns, "%s  %-20s %-9s ", tagHex(tag).c_str(),
                  tagName(tag).c_str(), "absent");
    return columns + ("(" + name + " does not publish it)");
}

std::string secondsText(double seconds)
{
    std::ostringstream text;
    text << seconds;
    return text.str();
}

} // namespace

eExitCode runGet(tExpertSession& session, const tGetOptions& options, const tOutput& output)
{
    const std::vector<uint32_t> tags = parseTags(options.tags);
    const std::string item = chosenItemName(session.expert(), options.item);
    const tComRef<tNoticeSink> sink = makeHostObject<tNoticeSink>();
    // Registered before the request, because a notice sent between the request and a later
    // registration would be missed and the wait would run to its timeout.
    checked(session.plugPlay()->SetNotificationSink(sink.get()), "SetNotificationSink", "");
    const tWideText name = toWide(item);
    IcxSysPropertyBag* raw = nullptr;
    const HRESULT answered =
        session.expert()->GetItemAttributes(name.c_str(), static_cast<uint32_t>(tags.size()),
                                            tags.data(), options.noDefer ? FALSE : TRUE, &raw);
    tComRef<IcxSysPropertyBag> bag(raw);
    // A pending refresh is an expected answer here and must not reach the check below, which is
    // for real failures.
    const bool deferred = answered == CX_E_REFRESH_PENDING;
    if (deferred) {
        output.note(item +
                    ": the values are being fetched; waiting for the change notice (at "
                    "most " +
                    secondsText(options.timeoutSeconds) + " s)");
        // The watch lives only as long as this block; an interrupt wakes the sink, which ends the
        // wait early.
        const platform::tInterruptWatch interrupt([&] { sink->interrupt(); });
        if (!awaitChangeOf(*sink, item, deadlineAfter(options.timeoutSeconds))) {
            // The wait returns false for an interrupt and for a timeout alike, so the sink is
            // asked which one it was.
            if (sink->interrupted()) throw tCommandError(kExitFailed, "interrupted");
            throw tCommandError(kExitFailed,
                                "GetItemAttributes of " + item + ": no change notice came within " +
                                    secondsText(options.timeoutSeconds) + " s",
                                "--timeout waits longer");
        }
        // Replaces whatever the first call returned, so the values printed are read after the
        // change notice.
        bag = itemBag(session.expert(), item);
    } else if (answered != CX_E_NOT_FOUND) {
        checked(answered, "GetItemAttributes", item);
    }
    session.plugPlay()->SetNotificationSink(nullptr);
    if (bag == nullptr)
        throw tCommandError::fromResult("GetItemAttributes", item, E_POINTER, {}, kExitFailed);
    bool allPresent = true;
    tJson values = tJson::array();
    for (const uint32_t tag : tags) {
        const std::optional<tProperty> property = readProperty(bag.get(), tag);
        allPresent = allPresent && property.has_value();
        if (output.json) {
            if (property) {
                values.push_back(propertyJson(*property));
            } else {
                const std::string tagText = tagName(tag);
                values.push_back({{"tag", tagHex(tag)},
                                  {"name", tagText.empty() ? tJson(nullptr) : tJson(tagText)},
                                  {"absent", true}});
            }
        } else if (property) {
            output.out << propertyLine(*property) << '\n';
        } else {
            output.out << absentLine(tag, item) << '\n';
        }
    }
    if (output.json)
        output.out << tJson{{"name", item}, {"deferred", deferred}, {"values", values}}.dump(2)
                   << '\n';
    // The values found are printed even when another tag is absent: with two tags and one missing,
    // both lines appear and the exit code is kExitRefused.
    return allPresent ? kExitSuccess : kExitRefused;
}

} // namespace kylcfg
