#include "command_error.h"
#include "commands.h"
#include "file_path.h"
#include "item_bags.h"
#include "kylpkg/inspection.h"
#include "kylpkg/package_fault.h"
#include "kylpkg/package_versions.h"
#include "package_file.h"
#include "platform/interrupt_watch.h"
#include "progress_line.h"
#include "property_reader.h"
#include "property_text.h"
#include "update_history.h"
#include "wide_text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <ostream>
#include <thread>

namespace kylcfg {

namespace {

// The pause between two status calls, and so about the longest time the end of an update goes
// unnoticed.
constexpr std::chrono::milliseconds kPollInterval{100};

// The largest image the simulated card takes in one load (sim/README.md); a real card's limit is
// its own, and the update then fails without a reason kylcfg can name.
constexpr uint64_t kLargestCardImage = uint64_t(64) << 20;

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

double secondsOf(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

std::string secondsText(std::chrono::steady_clock::duration elapsed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", secondsOf(elapsed));
    return text;
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// What kylcfg knows of the package before the expert sees it: its version, its CRC, and
// whether an update would write to the card at all.
struct tPackageFacts {
    std::string version;        // PackageVersion as written, or empty
    uint32_t packedVersion = 0; // 0 when it does not read as a version
    std::string crc;            // the CRC kylpkg inspect computes, as 0x...
    bool headerAccepted = false;
    std::vector<uint64_t> blockLengths; // the stated length of each image block
};

tPackageFacts factsOf(const std::vector<uint8_t>& bytes)
{
    const kylpkg::tInspection inspection = kylpkg::inspectPackage(bytes, bytes.size());
    tPackageFacts facts;
    facts.headerAccepted = inspection.header.accepted();
    if (inspection.header.versionValue.read()) facts.version = inspection.header.versionValue.text;
    facts.packedVersion = inspection.header.packageVersion;
    facts.crc = hex(inspection.header.computedCrc);
    for (const auto& block : inspection.blocks)
        facts.blockLengths.push_back(block.statedLength);
    return facts;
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

// Why a sound package failed on the card, where kylcfg can tell: an image larger than the card
// takes.
std::string failureHint(const std::string& path, const std::vector<uint8_t>& bytes,
                        const tPackageFacts& facts)
{
    for (std::size_t i = 0; i < facts.blockLengths.size(); ++i)
        if (facts.blockLengths[i] > kLargestCardImage)
            return "in " + path + ", its block " + std::to_string(i + 1) + " holds " +
                   std::to_string(facts.blockLengths[i]) +
                   " bytes of image, more than the 64 MiB (67108864 bytes) that the simulated "
                   "card takes in one image";
    return packageHint(path, bytes,
                       "images loaded before the failure stay staged on the card; run the update "
                       "again");
}

std::optional<std::string> firmwareOf(IcxSysExpert* expert, const std::string& name)
{
    // The bag returned by itemBag is a temporary that lives until the end of this statement, so
    // the bare pointer is good for the call but must not be kept.
    return textProperty(itemBag(expert, name).get(), kPropFirmwareVersion);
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

// Whether the expert would write to the card: it refuses a package it cannot read and, without
// force, one older than the card's firmware, and does nothing for the same version.
bool wouldWrite(const tPackageFacts& facts, const std::optional<std::string>& before, bool force)
{
    if (!facts.headerAccepted) return false;
    if (force) return true;
    return facts.packedVersion > kylpkg::packedVersion(before.value_or(""));
}

// Asks the person at the terminal; true for yes.
bool confirmed(const tOutput& output, const std::string& item,
               const std::optional<std::string>& before, const tPackageFacts& facts)
{
    const uint32_t current = kylpkg::packedVersion(before.value_or(""));
    const std::string note = facts.packedVersion < current    ? " (an older version)"
                             : facts.packedVersion == current ? " (the same version)"
                                                              : "";
    output.out.flush();
    output.err << "Update " << item << " from " << before.value_or("?") << " to "
               << (facts.version.empty() ? "?" : facts.version) << note << "? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(output.in, answer)) {
        output.err << '\n';
        return false;
    }
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

// Polls the update state until the update has ended; answers the final state.
uint32_t followUpdate(IcxSysExpertFirmware* firmware, const tWideText& name,
                      const std::string& item, tProgressLine& progress,
                      std::chrono::steady_clock::time_point started)
{
    for (;;) {
        uint32_t state = 0;
        uint32_t percent = kFwPercentUnknown;
        checked(firmware->GetFirmwareUpdateStatus(name.c_str(), &state, &percent, nullptr),
                "GetFirmwareUpdateStatus", item);
        if (state != kFwStateUpdating) return state;
        std::string text =
            item + ": updating, " + secondsText(std::chrono::steady_clock::now() - started);
        if (percent != kFwPercentUnknown) text += ", " + std::to_string(percent) + " %";
        progress.show("started", text);
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(pathFromUtf8(path), error);
    if (error) return path;
    const std::u8string text = absolute.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

eExitCode runUpdate(tExpertSession& session, const tUpdateOptions& options, const tOutput& output)
{
    const std::string item = chosenItemName(session.expert(), options.item);
    const tWideText name = toWide(item);
    const tPackageBytes bytes = readPackageFile(options.package);
    const tPackageFacts facts = factsOf(*bytes);
    const tComRef<IcxSysPropertyBag> bag = itemBag(session.expert(), item);
    const std::optional<std::string> before = textProperty(bag.get(), kPropFirmwareVersion);
    IcxSysExpertFirmware* firmware = session.firmware();

    // A person at a terminal says yes before anything is written to the card.
    if (output.inTerminal && !options.yes && wouldWrite(facts, before, options.force) &&
        !confirmed(output, item, before, facts))
        throw tCommandError(kExitRefused, item + " was not updated: the answer was not yes",
                            "-y answers yes without asking");

    tProgressLine progress(output.err, output.json || output.quiet ? tProgressLine::eMode::silent
                                       : output.errTerminal        ? tProgressLine::eMode::live
                                                                   : tProgressLine::eMode::plain);
    // The card must not be left half-updated: from here until the update has ended and is
    // written to the history, an interrupt, a request to terminate and a closed terminal are
    // answered, not obeyed.
    std::atomic<bool> interrupted{false};
    const platform::tInterruptWatch interrupt([&] {
        if (!interrupted.exchange(true))
            progress.notice("kylcfg update: an update cannot be interrupted safely; kylcfg ends "
                            "when it is over");
    });
    if (interrupted)
        throw tCommandError(kExitFailed,
                            "interrupted before the update started; " + item + " was not updated");

    const tBstr token = beginUpdate(firmware, name, item);
    const tWideText noText;
    tComRef<IcxSysBinaryImage> image = makePackageImage(bytes);
    const HRESULT requested = firmware->UpdateFirmware(
        name.c_str(), token.get(), options.force ? TRUE : FALSE, noText.c_str(), image.get());
    image.reset(); // the expert holds its own reference for as long as it reads the package
    checked(requested, "UpdateFirmware", item,
            requested == E_INVALIDARG ? "the update token was refused"
            : requested == CX_E_FIRMWARE_BAD_IMAGE
                ? packageHint(options.package, *bytes,
                              "'kylpkg inspect " + options.package + "' tells why")
                : "");
    tJson json = {{"name", item}, {"firmwareBefore", before ? tJson(*before) : tJson(nullptr)}};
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
    tUpdateRecorder history;
    const auto warnHistory = [&](const std::string& reason) {
        if (!reason.empty())
            progress.notice("kylcfg update: warning: the update history cannot be written: " +
                            reason);
    };
    const std::string pci = pciLocationText(summarize(bag.get()));
    warnHistory(
        history.started({item, pci == "-" ? std::string() : pci, before.value_or(""), facts.version,
                         absolutePath(options.package), facts.crc, options.force}));
    progress.show("started", item + ": the update has started");
    const uint32_t state = followUpdate(firmware, name, item, progress, started);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    progress.finish();
    std::optional<std::string> after;
    if (state == kFwStateSucceeded) {
        // A new expert reads the card afresh: the one that ran the update keeps what it read
        // first.
        session.reinitialize();
        after = firmwareOf(session.expert(), item);
    }
    warnHistory(history.ended(stateName(state), after, secondsOf(elapsed)));

    json["state"] = state;
    json["stateName"] = stateName(state);
    json["seconds"] = secondsOf(elapsed);
    if (state != kFwStateSucceeded)
        throw tCommandError(
            kExitFailed,
            "the update of " + item + " " +
                (state == kFwStateFailed ? "failed" : "ended in " + stateName(state)) + " after " +
                secondsText(elapsed),
            failureHint(options.package, *bytes, facts));
    if (output.json) {
        json["result"] = "succeeded";
        json["firmwareAfter"] = after ? tJson(*after) : tJson(nullptr);
        output.out << json.dump(2) << '\n';
    } else {
        output.out << item << ": the update succeeded in " << secondsText(elapsed)
                   << "; the card now runs " << after.value_or("?") << " (it ran "
                   << before.value_or("?") << ")\n";
    }
    return kExitSuccess;
}

} // namespace kylcfg
