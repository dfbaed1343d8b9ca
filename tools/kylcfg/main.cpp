// kylcfg: a configuration host on the command line. It loads the expert library as any host does
// (by path, createKylConfixExpert, Initialize) and calls nothing but the host interfaces.
#include "command_error.h"
#include "commands.h"
#include "option_checks.h"
#include "platform/system.h"
#include "property_text.h"
#include "result_names.h"
#include "wide_text.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

namespace {

using namespace kylcfg;

constexpr const char* kFooter =
    "With the simulated KYL system, QVKYL_SIM_TOPOLOGY=FILE names the topology it holds, and\n"
    "saving that file while kylcfg runs is a chassis change.";

// The help of the program and of each command ends with this same text.
std::string footer()
{
    return std::string(kExitCodeHelp) + "\n\n" + kFooter;
}

// CLI11 keeps references to these fields and writes the parsed values into them, so the object
// must outlive the parse. A field set here is the default when its option is not given.
struct tCommandLine {
    std::string library;
    bool json = false;
    tListOptions list;
    tShowOptions show;
    tGetOptions get;
    tWatchOptions watch;
    tDiagOptions diag;
    tUpdateOptions update;
};

// The one line of an error: text, or a JSON object when --json was given.
void reportError(const std::string& command, const tCommandError& error, bool json)
{
    // A failure before any command was recognized has an empty command name and is reported for
    // kylcfg alone.
    const std::string where = command.empty() ? "kylcfg" : "kylcfg " + command;
    if (!json) {
        std::cerr << where << ": " << error.line() << '\n';
        return;
    }
    // These three keys are present in every error object, with null where there is nothing to
    // tell. The keys added below appear only when the error carries them, so a reader must test
    // for those.
    tJson detail = {{"command", command.empty() ? tJson(nullptr) : tJson(command)},
                    {"message", error.what()},
                    {"hint", error.hint().empty() ? tJson(nullptr) : tJson(error.hint())}};
    if (!error.operation().empty()) detail["operation"] = error.operation();
    if (!error.item().empty()) detail["item"] = error.item();
    if (const auto& result = error.result()) {
        detail["result"] = resultHex(*result);
        detail["resultName"] =
            resultName(*result).empty() ? tJson(nullptr) : tJson(resultName(*result));
    }
    // An indent of -1 keeps the object on one line. The replace handler puts a substitute
    // character where a message holds invalid UTF-8; with the default handler dump would throw and
    // the error would be lost.
    std::cerr << tJson{{"error", detail}, {"exitCode", int(error.exitCode())}}.dump(
                     -1, ' ', false, tJson::error_handler_t::replace)
              << '\n';
}

// Item names and tags arrive as UTF-8; anything else is refused before the expert sees it.
void requireUtf8(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        if (!isUtf8(text)) throw tCommandError(kExitUsage, "an argument is not valid UTF-8 text");
}

// An item is named by a text of its own: an empty one names none.
void requireItemNames(const std::vector<std::string>& names)
{
    // The encoding is checked first, so a name that is not UTF-8 gets that message.
    requireUtf8(names);
    for (const std::string& name : names)
        if (name.empty())
            throw tCommandError(kExitUsage, "an item name is empty",
                                "'kylcfg list' shows the items");
}

// What is wrong with a command line that names no command: nothing, or a word kylcfg does not
// know as one.
std::string missingCommandText(const CLI::App& app)
{
    std::string commands;
    // An empty filter makes CLI11 return every defined subcommand, while the call without an
    // argument returns only those found on the command line.
    for (const CLI::App* sub : app.get_subcommands({}))
        commands += (commands.empty() ? "" : ", ") + sub->get_name();
    // Words the parser could not place are left here; the first is taken as the mistaken command.
    const std::vector<std::string> rest = app.remaining();
    if (rest.empty()) return "name a command: " + commands;
    return "'" + rest.front() + "' is not a command: the commands are " + commands;
}

// Parses the command line, checks the texts, opens the session and hands over to one command. The
// value returned is the exit code of the process. Failures after the parse are turned into one
// reported error here, except those that arise while reporting.
int run(int argc, char** argv)
{
    // The pointers below lead into these strings, so the vector must stay unchanged until the
    // parse is done.
    const std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    std::vector<char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    // A parse can fail before it reaches --json, so the raw words are searched beforehand to
    // choose the form of a parse error. Once parsing has succeeded, line.json decides.
    bool jsonErrors = false;
    for (const std::string& argument : arguments)
        jsonErrors = jsonErrors || argument == "--json";

    tCommandLine line;
    CLI::App app("A configuration host for the KYL bus-extension link: it loads the expert library "
                 "and lists, shows, watches, diagnoses and updates the link's devices.",
                 "kylcfg");
    app.footer(footer());
    // Exactly one command is needed, which is why the code after a successful parse may take the
    // front of the chosen list without a test.
    app.require_subcommand(1);
    app.add_option("--library", line.library,
                   "the expert library to load (default: " + platform::expertLibraryFileName() +
                       " beside kylcfg)");
    app.add_flag("--json", line.json, "machine-readable output (JSON), errors included");

    // Makes a subcommand with what all of them share. Fallthrough passes options the subcommand
    // does not know up to the app, so 'kylcfg list --json' works as well as 'kylcfg --json list'.
    const auto command = [&](const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        sub->fallthrough();
        sub->footer(footer());
        return sub;
    };
    CLI::App* info = command("info", "The expert's identity: display name, version, id, class id.");
    CLI::App* list = command("list", "One line per item: name, kind, PCI location (bus:device."
                                     "function), model and, where known, firmware version.");
    list->add_flag("--tree", line.list.tree,
                   "group the items by kind, switchboxes under their chassis");
    CLI::App* show = command("show", "Each item's property bag, one line per tag: the tag, its "
                                     "name, the type and the value.");
    show->add_option("names", line.show.names, "the items to show");
    show->add_flag("--all", line.show.all, "show every item");
    CLI::App* get = command("get", "Some tags of an item, brought up to date (GetItemAttributes). "
                                   "Values fetched in the background are waited for.");
    get->add_option("name", line.get.name, "the item")->required();
    // The first word goes to the name and the rest to the tags: 'get CARD 0x1D009000 ChassisText'
    // asks for two tags of CARD.
    get->add_option("tags", line.get.tags,
                    "tags as numbers (0x1D009000) or names (ChassisText, EntrySlotPath[0])")
        ->required();
    get->add_flag("--no-defer", line.get.noDefer,
                  "fetch every value now instead of letting the expert defer it");
    // The help shows the default held in the field now. A check is enough here, because
    // secondsCheck leaves the text as it is.
    get->add_option("--timeout", line.get.timeoutSeconds,
                    "seconds to wait for a deferred value's change notice")
        ->capture_default_str()
        ->check(secondsCheck());
    CLI::App* watch = command("watch", "One line per change notice: the local time, the kind and "
                                       "the items. Ends on Ctrl-C, --count or --timeout.");
    // This must be transform: the validator rewrites 0x10 as 16, and the option has to convert the
    // rewritten text. The lower bound of 1 rules out a count of zero.
    watch->add_option("--count", line.watch.count, "end after this many notices")
        ->transform(wholeNumberCheck(1, UINT32_MAX));
    watch->add_option("--timeout", line.watch.timeoutSeconds, "end after this many seconds")
        ->check(secondsCheck());
    CLI::App* diag = command("diag", "Run an item's diagnostic (RunDiagnostic).");
    diag->add_option("name", line.diag.name, "the item")->required();
    diag->add_option("--flag", line.diag.flag, "the diagnostic's flag")
        ->capture_default_str()
        ->transform(wholeNumberCheck(0, UINT32_MAX));
    CLI::App* update = command("update", "Update a PCIe-KX16 card's firmware from a package file "
                                         "(kylpkg builds them), and follow the update to its end.");
    update->add_option("name", line.update.name, "the card")->required();
    update->add_option("package", line.update.package, "the package file")->required();
    update->add_flag("--force", line.update.force,
                     "install the package also when it is older than the card's firmware or "
                     "the same");
    update->add_flag("--no-wait", line.update.noWait, "do not follow the update's state");

    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp& help) {
        // The request for help is itself a ParseError, so its handler has to stand first. CLI11
        // prints the help and gives the code for success.
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // The commands recognized before the failure are still listed, so the hint can point at
        // 'kylcfg get --help' and not just at the general help.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::string name = chosen.empty() ? "" : chosen.front()->get_name();
        // A chosen command that lacks an argument raises RequiredError too; only without a command
        // does it mean that the command itself is missing.
        const bool noCommand = chosen.empty() && dynamic_cast<const CLI::RequiredError*>(&error);
        reportError(name,
                    tCommandError(kExitUsage, noCommand ? missingCommandText(app) : error.what(),
                                  "see kylcfg " + (name.empty() ? "" : name + " ") + "--help"),
                    jsonErrors);
        return kExitUsage;
    }

    CLI::App* chosen = app.get_subcommands().front();
    const std::string name = chosen->get_name();
    // Built after the parse, since the JSON flag is copied from its final value.
    const tOutput output{std::cout, line.json, platform::isTerminal(stdout)};
    try {
        // Names and tags are checked before the session is made, so a faulty argument is reported
        // without loading the library.
        if (chosen == show) requireItemNames(line.show.names);
        if (chosen == get) requireItemNames({line.get.name});
        if (chosen == diag) requireItemNames({line.diag.name});
        if (chosen == update) requireItemNames({line.update.name});
        // Needs no test of the command: the list is empty unless get filled it.
        requireUtf8(line.get.tags);
        // Made inside the try block, so a failure to open is reported like a failure of the
        // command. On an exception the session is destroyed before a handler below runs.
        tExpertSession session(line.library);
        if (chosen == info) return runInfo(session, output);
        if (chosen == list) return runList(session, line.list, output);
        if (chosen == show) return runShow(session, line.show, output);
        if (chosen == get) return runGet(session, line.get, output);
        if (chosen == watch) return runWatch(session, line.watch, output);
        if (chosen == diag) return runDiag(session, line.diag, output);
        // Update is the one command left after the tests above; a new command needs its own test
        // before this line.
        return runUpdate(session, line.update, output);
    } catch (const tCommandError& error) {
        // Output already produced is pushed out first, so it comes before the error when both
        // streams go to one terminal.
        std::cout << std::flush;
        reportError(name, error, line.json);
        return error.exitCode();
    } catch (const std::bad_alloc&) {
        // bad_alloc is also a std::exception and must be caught ahead of it to get this plain
        // message.
        reportError(name, tCommandError(kExitFailed, "out of memory"), line.json);
    } catch (const std::exception& error) {
        reportError(name, tCommandError(kExitFailed, error.what()), line.json);
    }
    return kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (...) {
        // Reporting an error builds strings and can throw in turn, and that exception ends here. A
        // fixed text written with fputs needs no string to be built.
        std::fputs("kylcfg: an unexpected failure\n", stderr);
        return kExitFailed;
    }
}
