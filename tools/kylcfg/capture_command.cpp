/*
 * Records the driver calls an expert library makes while a fixed survey drives it, then reports
 * what was captured. The recorders go in before the expert is loaded, and the capture is finished
 * after its session has ended. In between, the survey reads names, property bags and deferred
 * attributes, with diagnostics and a watch for notices on request. A tSurvey gathers counts and
 * failures along the way, and both the capture's closing summary and the printed report are made
 * from it.
 */
#include "capture_command.h"

#include "capture_core.h"
#include "chassis_map.h"
#include "command_error.h"
#include "item_bags.h"
#include "notice_sink.h"
#include "property_reader.h"
#include "property_text.h"
#include "result_names.h"
#include "wide_text.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>

namespace kylcfg {

namespace {

// Indexed by the capture core's library number, in step with the arrays in QvKylCapStatistics, so
// the order matters and there must be a name for each of QVKYLCAP_LIBRARIES.
constexpr const char* kLibraries[] = {"qvkylmgr", "qvpcibrd", "qvcpcie", "qvqpxi"};
constexpr auto kDeferredWait = std::chrono::seconds(10);

// What the survey saw and what went wrong on the way; the capture's summary holds it.
struct tSurvey {
    std::string expertVersion;
    // Names listed by the expert; bags counts those whose property bag could be read, so it can be
    // smaller.
    uint64_t items = 0;
    uint64_t bags = 0;
    // Deferred reads and diagnostics are counted when tried, whether or not they succeed.
    uint64_t deferred = 0;
    uint64_t diagnostics = 0;
    // Notices that arrive during the watch; those taken while waiting for a deferred read are not
    // counted.
    uint64_t notices = 0;
    uint64_t chassis = 0;
    std::vector<std::string> hostFailures; // one line per host call that failed
    tJson notRecorded = tJson::object();   // library -> why it has no recorder in front
};

// JSON members without the braces of their object, as the capture core takes them.
std::string membersOf(const tJson& object)
{
    // The replace handler puts a substitute character for invalid UTF-8, where dump would
    // otherwise throw.
    const std::string text = object.dump(-1, ' ', false, tJson::error_handler_t::replace);
    // Drops the outer braces: {"a":1} becomes "a":1, and an empty object becomes empty text.
    return text.substr(1, text.size() - 2);
}

std::string headerMembers(const std::string& library, const tCaptureOptions& options,
                          const std::string& expertVersion)
{
    // Names the steps of runSurvey for whoever reads the capture, so a step added there belongs
    // here too.
    tJson survey = {"identity", "chassis", "item names", "property bags",
                    "deferred switchbox attributes"};
    if (options.withDiagnostics) survey.push_back("diagnostics");
    if (options.watchSeconds > 0)
        survey.push_back("chassis changes for " + std::to_string(options.watchSeconds) + " s");
    // A null version means that the expert has not told it, and null drivers that none were given.
    const tJson members = {
        {"kylcfg", QV_KYLCFG_VERSION},
        {"expert",
         {{"library", library},
          {"version", expertVersion.empty() ? tJson(nullptr) : tJson(expertVersion)}}},
        {"drivers", options.drivers.empty() ? tJson(nullptr) : tJson(options.drivers)},
        {"survey", survey}};
    return membersOf(members);
}

void noteFailure(tSurvey& survey, const tCommandError& error)
{
    survey.hostFailures.push_back(error.what());
}

std::vector<std::string> itemNames(IcxSysExpert* expert)
{
    IcxSysEnumStringList* raw = nullptr;
    const HRESULT result = expert->EnumItemNames(&raw, 0);
    // Takes ownership before checked can throw, so the list is released on that path as well.
    const tComRef<IcxSysEnumStringList> list(raw);
    checked(result, "EnumItemNames", "");
    std::vector<std::string> names;
    // S_FALSE is a success code and gets past checked, but here it means an empty list.
    if (result == S_FALSE || list == nullptr) return names;
    for (;;) {
        BSTR name = nullptr;
        uint32_t fetched = 0;
        // Names are fetched one at a time; any answer but S_OK with one name ends the list.
        if (list->Next(1, &name, &fetched) != S_OK || fetched != 1) break;
        const tBstr owned(name);
        names.push_back(bstrText(owned.get()));
    }
    return names;
}

std::string identity(IcxSysExpert* expert)
{
    BSTR raw = nullptr;
    const HRESULT result = expert->GetVersion(&raw);
    const tBstr version(raw);
    checked(result, "GetVersion", "");
    GUID classId{};
    checked(expert->GetClassId(&classId), "GetClassId", "");
    // Both getters are called through member pointers and their texts dropped: the survey needs
    // the calls, not the answers.
    for (const auto getter : {&IcxSysExpertInfo::GetDisplayName, &IcxSysExpertInfo::GetId}) {
        BSTR text = nullptr;
        (expert->*getter)(&text);
        const tBstr owned(text);
    }
    return bstrText(version.get());
}

// A deferred read of the switchbox's chassis text, followed to its change notice.
void readDeferred(tExpertSession& session, tNoticeSink& sink, const std::string& name,
                  tSurvey& survey)
{
    const uint32_t tag = kPropChassisText;
    IcxSysPropertyBag* raw = nullptr;
    const HRESULT answered =
        session.expert()->GetItemAttributes(toWide(name).c_str(), 1, &tag, TRUE, &raw);
    const tComRef<IcxSysPropertyBag> bag(raw);
    ++survey.deferred;
    // Any other answer is final: checked throws on a failure, and a success needs no waiting.
    if (answered != CX_E_REFRESH_PENDING) {
        checked(answered, "GetItemAttributes", name);
        return;
    }
    // Fixed once before the loop, so notices about other items do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + kDeferredWait;
    while (const std::optional<tNotice> notice = sink.next(deadline)) {
        // A notice can name several items. Those of another kind or about other items are consumed
        // and passed over.
        for (const std::string& changed : notice->names)
            if (notice->kind == kItemChanged && changed == name) return;
    }
    // The 10 s in this text is written by hand and has to follow kDeferredWait.
    survey.hostFailures.push_back("GetItemAttributes of " + name +
                                  ": no change notice came within 10 s");
}

void runSurvey(tExpertSession& session, const tCaptureOptions& options, tSurvey& survey)
{
    IcxSysExpert* expert = session.expert();
    // Where the items sit, as kylcfg's listings ask the chassis query library.
    survey.chassis = readChassisMap().chassis.size();
    const tComRef<tNoticeSink> sink = makeHostObject<tNoticeSink>();
    // The sink has to be in place before the first deferred read, or its change notice could be
    // missed.
    checked(session.plugPlay()->SetNotificationSink(sink.get()), "SetNotificationSink", "");
    std::vector<std::string> names;
    try {
        names = itemNames(expert);
    } catch (const tCommandError& error) {
        // Without names the item loops below do nothing, but a requested watch still runs.
        noteFailure(survey, error);
    }
    survey.items = names.size();
    // Holds the items whose bag and kind were read; the later passes work on these alone.
    std::vector<std::pair<std::string, uint32_t>> kinds;
    for (const std::string& name : names) {
        try {
            const tComRef<IcxSysPropertyBag> bag = itemBag(expert, name);
            ++survey.bags;
            // An item without a kind gets 0, which none of the later passes selects.
            kinds.emplace_back(name, unsignedProperty(bag.get(), kPropKind).value_or(0));
        } catch (const tCommandError& error) {
            noteFailure(survey, error);
        }
    }
    for (const auto& [name, kind] : kinds) {
        try {
            // The try is inside the loop, so one item's failure does not keep the others from
            // being read.
            if (kind == 12) readDeferred(session, *sink, name, survey);
        } catch (const tCommandError& error) {
            noteFailure(survey, error);
        }
    }
    if (options.withDiagnostics) {
        for (const auto& [name, kind] : kinds) {
            if (kind != 10 && kind != 11) continue;
            BSTR raw = nullptr;
            const HRESULT result =
                session.diagnostic()->RunDiagnostic(toWide(name).c_str(), 0, &raw);
            const tBstr report(raw);
            ++survey.diagnostics;
            // Noted here directly instead of thrown, so the next item still gets its diagnostic.
            if (FAILED(result))
                survey.hostFailures.push_back("RunDiagnostic of " + name + " answered " +
                                              resultText(result));
        }
    }
    if (options.watchSeconds > 0) {
        // The seconds go through a floating-point duration, which needs an explicit cast to the
        // clock's own ticks.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(options.watchSeconds));
        // The deadline is absolute, so the watch ends on time however many notices come.
        while (sink->next(deadline))
            ++survey.notices;
    }
    // Detaches the sink before the local reference to it goes away.
    session.plugPlay()->SetNotificationSink(nullptr);
}

tJson summaryJson(const tSurvey& survey, bool started)
{
    // The one outer member is what remains once membersOf has taken the braces off.
    return {{"kylcfg",
             {{"expertStarted", started},
              {"chassis", survey.chassis},
              {"items", survey.items},
              {"bags", survey.bags},
              {"deferredReads", survey.deferred},
              {"diagnostics", survey.diagnostics},
              {"notices", survey.notices},
              {"hostFailures", survey.hostFailures},
              {"notRecorded", survey.notRecorded}}}};
}

void report(const tOutput& output, const tCaptureOptions& options,
            const QvKylCapStatistics& statistics, const tSurvey& survey)
{
    uint64_t calls = 0;
    uint64_t failures = 0;
    // The totals are added up first, since both forms of the report print them.
    for (int i = 0; i < QVKYLCAP_LIBRARIES; ++i) {
        calls += statistics.calls[i];
        failures += statistics.failures[i];
    }
    if (output.json) {
        tJson libraries = tJson::object();
        for (int i = 0; i < QVKYLCAP_LIBRARIES; ++i)
            libraries[kLibraries[i]] = {{"calls", statistics.calls[i]},
                                        {"failures", statistics.failures[i]}};
        // "stopped" is null when recording ran to its end, otherwise the reason it stopped early.
        output.out << tJson{{"file", options.file},
                            {"bytes", statistics.bytes},
                            {"calls", calls},
                            {"libraries", libraries},
                            {"devices", statistics.devices},
                            {"failures", failures},
                            {"items", survey.items},
                            {"stopped", statistics.stopped != 0
                                            ? tJson(std::string(statistics.stopReason))
                                            : tJson(nullptr)},
                            {"hostFailures", survey.hostFailures},
                            {"notRecorded", survey.notRecorded}}
                          .dump(2, ' ', false, tJson::error_handler_t::replace)
                   << '\n';
        return;
    }
    output.out << "captured " << calls << " driver calls into " << options.file << " ("
               << statistics.bytes << " bytes)\n";
    for (int i = 0; i < QVKYLCAP_LIBRARIES; ++i) {
        output.out << "  " << kLibraries[i] << ": " << statistics.calls[i] << " calls, "
                   << statistics.failures[i] << " failures";
        // notRecorded has a member just for the libraries without a recorder, so it is asked
        // before it is read.
        if (survey.notRecorded.contains(kLibraries[i]))
            output.out << " (not recorded: " << survey.notRecorded[kLibraries[i]].get<std::string>()
                       << ")";
        output.out << '\n';
    }
    output.out << "devices seen: " << statistics.devices << ", items: " << survey.items
               << ", failures answered: " << failures << '\n';
    if (statistics.stopped != 0)
        output.out << "recording stopped early: " << statistics.stopReason << '\n';
    for (const std::string& failure : survey.hostFailures)
        output.out << "the expert answered: " << failure << '\n';
}

} // namespace

eExitCode runCapture(const std::string& library, const tCaptureOptions& options,
                     const tOutput& output)
{
    tCaptureCore core;
    // The version is still unknown, so this first header carries null for it; it is rewritten once
    // the expert has answered.
    core.start(options.file, options.drivers, headerMembers(library, options, ""));
    tSurvey survey;
    for (uint32_t i = 0; i < QVKYLCAP_LIBRARIES; ++i) {
        std::string reason;
        // A library without a recorder does not stop the capture; the reason goes into the summary
        // and the report.
        if (!core.putRecorderInFront(i, reason)) survey.notRecorded[kLibraries[i]] = reason;
    }
    // Holds the start failure until the capture file is finished and reported.
    std::optional<tCommandError> notStarted;
    {
        // The inner block ends the session before core.finish, so driver calls made while the
        // expert shuts down can still be recorded.
        std::unique_ptr<tExpertSession> session;
        try {
            session = std::make_unique<tExpertSession>(library);
        } catch (const tCommandError& error) {
            notStarted = error;
        }
        if (session != nullptr) {
            try {
                // If this fails, the first header stays as it is and the survey goes on.
                survey.expertVersion = identity(session->expert());
                // Names the library the session loaded, which may differ from the one asked for.
                core.rewriteHeader(
                    headerMembers(session->libraryPath(), options, survey.expertVersion));
            } catch (const tCommandError& error) {
                noteFailure(survey, error);
            }
            runSurvey(*session, options, survey);
        }
    }
    core.finish(membersOf(summaryJson(survey, !notStarted)));
    // Read after finish, so the figures cover the completed capture.
    const QvKylCapStatistics statistics = core.statistics();
    report(output, options, statistics, survey);
    // Thrown last, so the user gets the report as well as the error. Failures noted during the
    // survey do not change the exit code.
    if (notStarted) throw *notStarted;
    return kExitSuccess;
}

} // namespace kylcfg
