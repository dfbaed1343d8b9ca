/*
 * Prints the expert's notices as they arrive, as text or as one JSON object per line. runWatch
 * registers a tNoticeSink, lists the watched items, then takes notices from the sink one by one.
 * The loop ends at the wanted count, at the deadline or on Ctrl-C, which reaches it through the
 * sink. The sink is registered before the items are read and taken away again after the loop.
 */
#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "local_time_text.h"
#include "notice_sink.h"
#include "platform/interrupt_watch.h"
#include "property_reader.h"
#include "property_text.h"

#include <chrono>
#include <ostream>

namespace kylcfg {

namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

eExitCode runWatch(tExpertSession& session, const tWatchOptions& options, const tOutput& output)
{
    using namespace std::chrono;
    const tComRef<tNoticeSink> sink = makeHostObject<tNoticeSink>();
    checked(session.plugPlay()->SetNotificationSink(sink.get()), "SetNotificationSink", "");
    // Reading every item's properties loads the expert's items and what each reports now, so
    // that a notice tells of a change from this state on.
    std::vector<std::string> names;
    // An item without a readable name is still listed, as "?", so the count stays right.
    for (const auto& bag : allItemBags(session.expert()))
        names.push_back(textProperty(bag.get(), kPropName).value_or("?"));
    if (output.json) {
        output.out << tJson{{"watching", names}}.dump() << '\n';
    } else {
        output.out << "watching " << names.size() << (names.size() == 1 ? " item" : " items")
                   << " (" << joined(names) << "); Ctrl-C ends\n";
    }
    // Flushed here and after each notice, so that a program reading through a pipe sees a line
    // when it happens.
    output.out << std::flush;

    // The handler only tells the sink. The loop below then gets no notice from next and ends in
    // the normal way, so the sink is still unregistered.
    const platform::tInterruptWatch interrupt([&] { sink->interrupt(); });
    // Without --timeout the watch runs until Ctrl-C; ten years stand for that.
    const auto deadline =
        steady_clock::now() +
        (options.timeoutSeconds > 0
             ? duration_cast<steady_clock::duration>(duration<double>(options.timeoutSeconds))
             : duration_cast<steady_clock::duration>(hours(24 * 365 * 10)));
    unsigned seen = 0;
    // A count of 0 means no limit.
    while (options.count == 0 || seen < options.count) {
        // The deadline is a fixed point in time, so an arriving notice does not extend the watch.
        const std::optional<tNotice> notice = sink->next(deadline);
        if (!notice) break;
        ++seen;
        if (output.json) {
            output.out << tJson{{"time", localTimeText(notice->arrived, true)},
                                {"kind", noticeKindName(notice->kind)},
                                {"kindCode", notice->kind},
                                {"names", notice->names}}
                              .dump()
                       << '\n';
        } else {
            output.out << localTimeText(notice->arrived, false) << "  "
                       << noticeKindName(notice->kind) << "  " << joined(notice->names) << '\n';
        }
        output.out << std::flush;
    }
    session.plugPlay()->SetNotificationSink(nullptr);
    // Too few notices are an error only when a count was asked for and Ctrl-C did not end the
    // watch. With a count of 3 and two notices in time, the message says "2 of 3".
    if (options.count != 0 && seen < options.count && !sink->interrupted())
        throw tCommandError(kExitFailed,
                            std::to_string(seen) + " of " + std::to_string(options.count) +
                                " notices came within the timeout",
                            "--timeout waits longer");
    return kExitSuccess;
}

} // namespace kylcfg
