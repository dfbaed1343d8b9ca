#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "local_time_text.h"
#include "notice_sink.h"
#include "platform/interrupt_watch.h"
#include "property_reader.h"
#include "property_text.h"
#include "tag_names.h"

#include "common/word_list.h"

#include <chrono>
#include <map>
#include <ostream>

namespace kylcfg {

namespace {

// The properties of a bag by tag.
using tBagValues = std::map<uint32_t, tProperty>;

tBagValues valuesOf(IcxSysPropertyBag* bag)
{
    tBagValues values;
    for (tProperty& property : readProperties(bag))
        values.emplace(property.tag, std::move(property));
    return values;
}

bool sameValue(const tProperty& a, const tProperty& b)
{
    return a.type == b.type && valueText(a) == valueText(b);
}

// One tag whose value differs between two readings of an item's bag.
struct tChange {
    std::string item;
    uint32_t tag = 0;
    std::optional<tProperty> before, after; // nullopt: absent from that reading
};

std::vector<tChange> changesBetween(const std::string& item, const tBagValues& before,
                                    const tBagValues& after)
{
    std::vector<tChange> changes;
    for (const auto& [tag, value] : after) {
        const auto old = before.find(tag);
        if (old == before.end()) {
            changes.push_back({item, tag, std::nullopt, value});
        } else if (!sameValue(old->second, value)) {
            changes.push_back({item, tag, old->second, value});
        }
    }
    for (const auto& [tag, value] : before)
        if (after.find(tag) == after.end()) changes.push_back({item, tag, value, std::nullopt});
    return changes;
}

std::string tagLabel(uint32_t tag)
{
    const std::string name = tagName(tag);
    return name.empty() ? tagHex(tag) : name;
}

std::string changeLine(const tChange& change)
{
    const auto shown = [](const std::optional<tProperty>& value) {
        return value ? valueText(*value) : std::string("absent");
    };
    return "  " + change.item + "  " + tagLabel(change.tag) + "  " + shown(change.before) + " -> " +
           shown(change.after);
}

tJson changeJson(const tChange& change)
{
    const std::string name = tagName(change.tag);
    const auto value = [](const std::optional<tProperty>& property) {
        return property ? valueJson(*property) : tJson(nullptr);
    };
    return {{"name", change.item},
            {"tag", tagHex(change.tag)},
            {"tagName", name.empty() ? tJson(nullptr) : tJson(name)},
            {"before", value(change.before)},
            {"after", value(change.after)},
            {"beforeAbsent", !change.before.has_value()},
            {"afterAbsent", !change.after.has_value()}};
}

} // namespace

eExitCode runWatch(tExpertSession& session, const tWatchOptions& options, const tOutput& output)
{
    using namespace std::chrono;
    const tComRef<tNoticeSink> sink = makeHostObject<tNoticeSink>();
    checked(session.plugPlay()->SetNotificationSink(sink.get()), "SetNotificationSink", "");
    // Reading every item's properties loads the expert's items and what each reports now, so
    // that a notice tells of a change from this state on, and the next reading shows what it is.
    std::map<std::string, tBagValues> seen;
    std::vector<std::string> names;
    for (const tItemRead& item : selectedItems(readItems(session.expert()), tSelection{})) {
        names.push_back(item.name);
        if (item.failure) {
            output.error(*item.failure);
        } else {
            seen.emplace(item.name, valuesOf(item.bag.get()));
        }
    }
    if (output.json) {
        output.out << tJson{{"watching", names}}.dump() << '\n' << std::flush;
    } else {
        output.note(
            "watching " + std::to_string(names.size()) + (names.size() == 1 ? " item" : " items") +
            (output.verbose ? " (" + qvtool::joinedWords(names) + ")" : "") + "; Ctrl-C ends");
    }

    const platform::tInterruptWatch interrupt([&] { sink->interrupt(); });
    // Without --timeout the watch runs until Ctrl-C; ten years stand for that.
    const auto deadline =
        steady_clock::now() +
        (options.timeoutSeconds > 0
             ? duration_cast<steady_clock::duration>(duration<double>(options.timeoutSeconds))
             : duration_cast<steady_clock::duration>(hours(24 * 365 * 10)));
    unsigned count = 0;
    while (options.count == 0 || count < options.count) {
        const std::optional<tNotice> notice = sink->next(deadline);
        if (!notice) break;
        ++count;
        std::vector<tChange> changes;
        for (const std::string& name : notice->names) {
            if (notice->kind == kItemRemoved) {
                seen.erase(name);
                continue;
            }
            try {
                const tComRef<IcxSysPropertyBag> bag = itemBag(session.expert(), name);
                tBagValues now = valuesOf(bag.get());
                const auto before = seen.find(name);
                if (before != seen.end()) {
                    for (tChange& change : changesBetween(name, before->second, now))
                        changes.push_back(std::move(change));
                }
                seen[name] = std::move(now);
            } catch (const tCommandError& failure) {
                output.error(failure);
            }
        }
        if (output.json) {
            tJson changed = tJson::array();
            for (const tChange& change : changes)
                changed.push_back(changeJson(change));
            output.out << tJson{{"time", localTimeText(notice->arrived, true)},
                                {"kind", noticeKindName(notice->kind)},
                                {"kindCode", notice->kind},
                                {"names", notice->names},
                                {"changes", changed}}
                              .dump()
                       << '\n';
        } else {
            output.out << localTimeText(notice->arrived, false) << "  "
                       << noticeKindName(notice->kind) << "  " << qvtool::joinedWords(notice->names)
                       << '\n';
            for (const tChange& change : changes)
                output.out << changeLine(change) << '\n';
        }
        output.out << std::flush;
    }
    session.plugPlay()->SetNotificationSink(nullptr);
    if (options.count != 0 && count < options.count && !sink->interrupted())
        throw tCommandError(kExitFailed,
                            std::to_string(count) + " of " + std::to_string(options.count) +
                                " notices came within the timeout",
                            "--timeout waits longer");
    return kExitSuccess;
}

} // namespace kylcfg
