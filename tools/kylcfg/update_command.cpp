/*
 * Installs a firmware package on one named item and reports the versions before and after.
 * runUpdate reads the package, gets an update token and hands both to the expert, which may answer
 * that the item is already current. Otherwise the update runs on the card while followUpdate polls
 * its state, unless the options say not to wait. The token must come before the update request,
 * and the old version must be read before either. After a success the session is started anew so
 * that the new version can be read.
 */
#include "command_error.h"
#include "commands.h"
#include "item_bags.h"
#include "kylpkg/package_fault.h"
#include "package_file.h"
#include "platform/interrupt_watch.h"
#include "progress_line.h"
#include "property_reader.h"
#include "property_text.h"
#include "wide_text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace kylcfg {

namespace {

// The pause between two status calls, and so about the longest time the end of an update goes
// unnoticed.
constexpr std::chrono::milliseconds kPollInterval{100};

// A state without a name of its own keeps its number, so that a message or the JSON still tells
// which one it was.
std::string stateName(uint32_t state)
{
    switch (state) {
    case kFwStateIdle:
        return "idle";
    case kFwStateUpdating:
        return "updating";
    case kFwStateSucceeded:
        return "succeeded";
    case kFwStateFailed:
        return "failed";
    default:
        return "state " + std::to_string(state);
    }
}

// One decimal is shown: 12340 ms reads "12.3 s".
std::string secondsText(std::chrono::steady_clock::duration elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

std::optional<std::string> firmwareOf(IcxSysExpert* expert, const std::string& name)
{
    // The bag returned by itemBag is a temporary that lives until the end of this statement, so
    // the bare pointer is good for the call but must not be kept.
    return textProperty(itemBag(expert, name).get(), kPropFirmwareVersion);
}

// What to do about a package the card refused or failed on: the first fault found in it, where
// it is, and the tool that tells more. A package that looks sound gets the hint fallback.
std::string packageHint(const std::string& path, const std::vector<uint8_t>& bytes,
                        std::string fallback)
{
    // An empty fault means that nothing wrong was found in the bytes, and then the caller's own
    // hint is the better one.
    const std::string fault = kylpkg::packageFault(bytes);
    if (fault.empty()) return fallback;
    return "in " + path + ", " + fault + "; 'kylpkg inspect " + path + "' tells more";
}

// The token that lets this process update the item.
tBstr beginUpdate(IcxSysExpertFirmware* firmware, const tWideText& name, const std::string& item)
{
    BSTR raw = nullptr;
    const HRESULT result = firmware->BeginFirmwareUpdate(name.c_str(), FALSE, 0, &raw);
    tBstr token(raw);
    // The hint is chosen by the result. Any code other than the two named here gets an empty hint.
    checked(result, "BeginFirmwareUpdate", item,
            result == E_NOTIMPL ? "only a PCIe-KX16 card takes firmware updates"
            : result == CX_E_FIRMWARE_WRONG_STATE
                ? "the card was updated since the expert started; it takes no second update"
                : "");
    // A call that reports success but gives no token is treated as a failure too, because
    // UpdateFirmware cannot be asked without one.
    if (token == nullptr)
        throw tCommandError::fromResult("BeginFirmwareUpdate", item, E_POINTER, {}, kExitFailed);
    return token;
}

// Polls the update state until the update has ended; answers the final state.
uint32_t followUpdate(IcxSysExpertFirmware* firmware, const tWideText& name,
                      const std::string& item, tProgressLine& progress,
                      std::chrono::steady_clock::time_point started)
{
    // The card must not be left half-updated: Ctrl-C is answered, not obeyed.
    std::atomic<bool> interrupted{false};
    // The lambda holds interrupted by reference. The flag is declared first and so is destroyed
    // after the watch, which keeps it valid for as long as the watch exists.
    const platform::tInterruptWatch interrupt([&] {
        // exchange answers the previous value, so only the first Ctrl-C prints the message. The
        // flag is atomic, so this holds even if two calls overlap on different threads.
        if (!interrupted.exchange(true))
            std::cerr << "\nkylcfg update: an update cannot be interrupted safely; kylcfg ends "
                         "when it is over\n"
                      << std::flush;
    });
    // There is no time limit: the loop ends when the state is no longer updating or when checked
    // leaves by an exception.
    for (;;) {
        uint32_t state = 0;
        // Set afresh in each round, so that a percentage from an earlier poll is never shown again
        // when this one brings none.
        uint32_t percent = kFwPercentUnknown;
        checked(firmware->GetFirmwareUpdateStatus(name.c_str(), &state, &percent, nullptr),
                "GetFirmwareUpdateStatus", item);
        // Idle and unknown states end the wait as well. The caller decides what counts as success.
        if (state != kFwStateUpdating) return state;
        std::string text =
            item + ": updating, " + secondsText(std::chrono::steady_clock::now() - started);
        if (percent != kFwPercentUnknown) text += ", " + std::to_string(percent) + " %";
        progress.show("started", text);
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace

eExitCode runUpdate(tExpertSession& session, const tUpdateOptions& options, const tOutput& output)
{
    const std::string& item = options.name;
    const tWideText name = toWide(item);
    const tPackageBytes bytes = readPackageFile(options.package);
    tComRef<IcxSysBinaryImage> image = makePackageImage(bytes);
    // Read now, because once the update is over the card no longer reports the old version.
    const std::optional<std::string> before = firmwareOf(session.expert(), item);
    // Used only up to the end of followUpdate. It must not be used after reinitialize, which
    // replaces the expert it was obtained for.
    IcxSysExpertFirmware* firmware = session.firmware();
    const tBstr token = beginUpdate(firmware, name, item);
    const tWideText noText;
    // The result is kept and checked only after the image is released, so the local reference is
    // dropped in the same place whether the request was accepted or not.
    const HRESULT requested = firmware->UpdateFirmware(
        name.c_str(), token.get(), options.force ? TRUE : FALSE, noText.c_str(), image.get());
    image.reset(); // the expert holds its own reference for as long as it reads the package
    checked(requested, "UpdateFirmware", item,
            requested == E_INVALIDARG ? "the update token was refused"
            : requested == CX_E_FIRMWARE_BAD_IMAGE
                ? packageHint(options.package, *bytes,
                              "'kylpkg inspect " + options.package + "' tells why")
                : "");
    // The common part of the JSON for all outcomes that print it; a version that could not be read
    // becomes null.
    tJson json = {{"name", item}, {"firmwareBefore", before ? tJson(*before) : tJson(nullptr)}};
    // S_FALSE is a success code in COM, so it has to be told apart from S_OK by hand. Here it
    // means that the card already has this version.
    if (requested == S_FALSE) {
        if (output.json) {
            json["result"] = "alreadyCurrent";
            output.out << json.dump(2) << '\n';
        } else {
            output.out << item << " already runs firmware " << before.value_or("?")
                       << ", the package's version: nothing to do (--force installs it again)\n";
        }
        return kExitSuccess;
    }
    const auto started = std::chrono::steady_clock::now();
    // Success here says only that the update was started, not that it ended well.
    if (options.noWait) {
        if (output.json) {
            json["result"] = "started";
            output.out << json.dump(2) << '\n';
        } else {
            output.out << item << ": the update has started; its end is not followed (--no-wait), "
                       << "but kylcfg ends only once the card has taken the package\n";
        }
        return kExitSuccess;
    }
    // Progress and JSON go to the same stream, so progress is silent with --json to leave the JSON
    // object alone in the output.
    tProgressLine progress(output.out, output.json       ? tProgressLine::eMode::silent
                                       : output.terminal ? tProgressLine::eMode::live
                                                         : tProgressLine::eMode::plain);
    progress.show("started", item + ": the update has started");
    const uint32_t state = followUpdate(firmware, name, item, progress, started);
    const std::string elapsed = secondsText(std::chrono::steady_clock::now() - started);
    json["state"] = state;
    json["stateName"] = stateName(state);
    json["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Everything but succeeded is an error, including a return to idle, which reads "ended in idle
    // after 12.3 s". The package is searched for a fault first; the advice to run the update again
    // is given only if none is found.
    if (state != kFwStateSucceeded) {
        progress.finish(item + ": the update ended after " + elapsed);
        throw tCommandError(
            kExitFailed,
            "the update of " + item + " " +
                (state == kFwStateFailed ? "failed" : "ended in " + stateName(state)) + " after " +
                elapsed,
            packageHint(options.package, *bytes,
                        "images loaded before the failure stay staged on the card; run the "
                        "update again"));
    }
    // A new expert reads the card afresh: the one that ran the update keeps what it read first.
    session.reinitialize();
    const std::optional<std::string> after = firmwareOf(session.expert(), item);
    if (output.json) {
        json["result"] = "succeeded";
        json["firmwareAfter"] = after ? tJson(*after) : tJson(nullptr);
        output.out << json.dump(2) << '\n';
    } else {
        progress.finish(item + ": the update succeeded in " + elapsed + "; the card now runs " +
                        after.value_or("?") + " (it ran " + before.value_or("?") + ")");
    }
    return kExitSuccess;
}

} // namespace kylcfg
