/*
 * Turns the arguments into one command run and its exit code. runProgram binds a tCommandLine to a
 * CLI11 app built from the manual's texts, parses, and passes the chosen subcommand to runCommand,
 * which turns the raw words into checked options and calls the command's function. Dividing the
 * words waits until parsing is over, because -s decides whether the first one is an item name.
 * Failures travel as exceptions up to runProgram, which reports them through tOutput, and finish
 * settles the exit code once the results are written.
 */
#include "program.h"

#include "capture_command.h"
#include "command_error.h"
#include "commands.h"
#include "manual.h"
#include "option_checks.h"
#include "wide_text.h"

#include "common/command_line_faults.h"
#include "common/help_text.h"
#include "common/manual_command_line.h"
#include "common/word_list.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <istream>
#include <new>
#include <ostream>

namespace kylcfg {

namespace {

using qvtool::tCommandText;

// What a command names by position: item names, tags, a package. How they divide into
// arguments is decided once the options are known, since -s stands for NAME.
struct tWords {
    std::vector<std::string> words;
};

// The selection options as typed; selectionOf converts them after parsing. The default sort goes
// through the same conversion as a typed word, so it must stay one that parseItemOrder accepts.
struct tSelectionWords {
    std::string slot;
    std::vector<std::string> kinds;
    std::string sort = "name";
};

// CLI11 keeps references to these fields and writes to them during the parse, so the object must
// stay in place for as long as the app may be used.
struct tCommandLine {
    std::string library;
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    bool version = false;
    tListOptions list;
    tSelectionWords listSelection;
    tShowOptions show;
    tSelectionWords showSelection;
    tWords get;
    std::string getSlot;
    tGetOptions getOptions;
    tWatchOptions watch;
    tWords diag;
    std::string diagSlot;
    tDiagOptions diagOptions;
    tWords update;
    std::string updateSlot;
    tUpdateOptions updateOptions;
    tCaptureOptions capture;
};

// The app owns the subcommands; these pointers serve to tell by comparison which one was chosen,
// and are valid no longer than the app.
struct tCommands {
    CLI::App* info = nullptr;
    CLI::App* list = nullptr;
    CLI::App* show = nullptr;
    CLI::App* get = nullptr;
    CLI::App* watch = nullptr;
    CLI::App* diag = nullptr;
    CLI::App* update = nullptr;
    CLI::App* history = nullptr;
    CLI::App* capture = nullptr;
};

void addSelection(CLI::App* command, const tCommandText& text, tSelectionWords& selection)
{
    command->add_option("-s,--slot", selection.slot, text.option("--slot").text);
    command->add_option("--kind", selection.kinds, text.option("--kind").text);
    command->add_option("--sort", selection.sort, text.option("--sort").text);
}

// The command line of the manual, bound to line.
tCommands buildCommandLine(CLI::App& app, tCommandLine& line)
{
    const qvtool::tToolText& manual = kylcfgManual();
    // Having no subcommand is allowed at this stage, so that --version works alone and runProgram
    // can report a missing command with the list of names.
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", manual.globalOption("--help").text);
    app.add_option("--library", line.library, manual.globalOption("--library").text);
    app.add_flag("--json", line.json, manual.globalOption("--json").text);
    app.add_flag("-q,--quiet", line.quiet, manual.globalOption("--quiet").text);
    app.add_flag("-v,--verbose", line.verbose, manual.globalOption("--verbose").text);
    app.add_flag("--version", line.version, manual.globalOption("--version").text);

    const auto command = [&](const char* name) {
        return qvtool::addManualCommand(app, manual, name);
    };
    const auto words = [](CLI::App* sub, std::vector<std::string>& into) {
        // One open-ended option takes all the positional words; requireWords later checks their
        // count against the manual.
        sub->add_option("ARGUMENTS", into, "the command's arguments");
    };
    tCommands commands;
    commands.info = command("info");

    commands.list = command("list");
    const tCommandText& listText = manual.command("list");
    commands.list->add_flag("--tree", line.list.tree, listText.option("--tree").text);
    commands.list->add_flag("--names", line.list.namesOnly, listText.option("--names").text);
    addSelection(commands.list, listText, line.listSelection);

    commands.show = command("show");
    const tCommandText& showText = manual.command("show");
    commands.show->add_option("NAME", line.show.names, showText.argument("NAME").text);
    commands.show->add_flag("--all", line.show.all, showText.option("--all").text);
    addSelection(commands.show, showText, line.showSelection);

    commands.get = command("get");
    const tCommandText& getText = manual.command("get");
    words(commands.get, line.get.words);
    commands.get->add_option("-s,--slot", line.getSlot, getText.option("--slot").text);
    commands.get->add_flag("--no-defer", line.getOptions.noDefer,
                           getText.option("--no-defer").text);
    commands.get
        ->add_option("--timeout", line.getOptions.timeoutSeconds, getText.option("--timeout").text)
        ->check(secondsCheck());

    commands.watch = command("watch");
    const tCommandText& watchText = manual.command("watch");
    // An argument of 0x10 is rewritten to 16 before it is converted; zero is refused, since the
    // range starts at 1.
    commands.watch->add_option("--count", line.watch.count, watchText.option("--count").text)
        ->transform(wholeNumberCheck(1, UINT32_MAX));
    commands.watch
        ->add_option("--timeout", line.watch.timeoutSeconds, watchText.option("--timeout").text)
        ->check(secondsCheck());

    commands.diag = command("diag");
    const tCommandText& diagText = manual.command("diag");
    words(commands.diag, line.diag.words);
    commands.diag->add_option("-s,--slot", line.diagSlot, diagText.option("--slot").text);
    commands.diag->add_option("--flag", line.diagOptions.flag, diagText.option("--flag").text)
        ->transform(wholeNumberCheck(0, UINT32_MAX));

    commands.update = command("update");
    const tCommandText& updateText = manual.command("update");
    words(commands.update, line.update.words);
    commands.update->add_option("-s,--slot", line.updateSlot, updateText.option("--slot").text);
    commands.update->add_flag("--force", line.updateOptions.force,
                              updateText.option("--force").text);
    commands.update->add_flag("-y,--yes", line.updateOptions.yes, updateText.option("--yes").text);

    commands.history = command("history");

    commands.capture = command("capture");
    const tCommandText& captureText = manual.command("capture");
    commands.capture->add_option("-o", line.capture.file, captureText.option("-o").text)
        ->required();
    commands.capture->add_option("--drivers", line.capture.drivers,
                                 captureText.option("--drivers").text);
    commands.capture
        ->add_option("--watch", line.capture.watchSeconds, captureText.option("--watch").text)
        ->check(secondsCheck());
    commands.capture->add_flag("--with-diagnostics", line.capture.withDiagnostics,
                               captureText.option("--with-diagnostics").text);
    return commands;
}

// Item names and tags arrive as UTF-8; anything else is refused before the expert sees it.
void requireUtf8(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        if (!isUtf8(text)) throw tCommandError(kExitUsage, "an argument is not valid UTF-8 text");
}

// An item is named by a text of its own: an empty one names none.
void requireItemName(const std::string& name)
{
    if (name.empty())
        throw tCommandError(kExitUsage, "an item name is empty", "'kylcfg list' shows the items");
}

tPciPattern pciPattern(const std::string& text)
{
    std::string reason;
    std::optional<tPciPattern> pattern = parsePciPattern(text, reason);
    if (!pattern)
        throw tCommandError(kExitUsage, "-s '" + text + "' is not a PCI location: " + reason,
                            "write it as lspci does, bus:device.function in hexadecimal (03:04.1)");
    return *pattern;
}

tSelection selectionOf(const tSelectionWords& words)
{
    tSelection selection;
    if (!words.slot.empty()) selection.slot = pciPattern(words.slot);
    for (const std::string& word : words.kinds) {
        const std::optional<std::vector<uint32_t>> kinds = parseKindWord(word);
        if (!kinds)
            throw tCommandError(kExitUsage, "--kind '" + word + "' is not a kind of item",
                                "the kinds are host-card, switchbox and system-controller");
        // One word may stand for several kind numbers, and repeated --kind options add up; a kind
        // named twice is listed twice.
        selection.kinds.insert(selection.kinds.end(), kinds->begin(), kinds->end());
    }
    const std::optional<eItemOrder> order = parseItemOrder(words.sort);
    if (!order)
        throw tCommandError(kExitUsage, "--sort '" + words.sort + "' is not an order",
                            "--sort takes name or pci");
    selection.order = *order;
    return selection;
}

// The words of a command divided into its arguments: with -s, NAME is the location's item and
// the words begin with the next argument. Answers the item and the words after it.
std::vector<std::string> itemAndRest(const tCommandText& text, const tWords& given,
                                     const std::string& slot, tItemChoice& item)
{
    // With -s 03:04.1 A B the item is the location and the rest is A, B; with X A B the item is X
    // and the rest is again A, B. The UTF-8 check covers the words in both cases.
    std::vector<std::string> rest = given.words;
    requireUtf8(rest);
    if (!slot.empty()) {
        item.slot = pciPattern(slot);
    } else {
        if (rest.empty())
            throw tCommandError(kExitUsage,
                                "NAME is missing: " + text.argument("NAME").text +
                                    " (or -s BUS:DEV.FN)",
                                "see kylcfg " + text.name + " --help");
        item.name = rest.front();
        requireItemName(item.name);
        rest.erase(rest.begin());
    }
    return rest;
}

// The count of words after NAME that the command takes: exactly, or at least one when repeated.
void requireWords(const tCommandText& text, const std::vector<std::string>& rest)
{
    // NAME is left out because itemAndRest has already dealt with it, either as the first word or
    // through -s.
    std::vector<const qvtool::tArgumentText*> after;
    for (const qvtool::tArgumentText& argument : text.arguments)
        if (argument.name != "NAME") after.push_back(&argument);
    // Each remaining argument needs at least one word, a repeated one included; the first that has
    // none is named in the message.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i >= rest.size())
            throw tCommandError(kExitUsage, after[i]->name + " is missing: " + after[i]->text,
                                "see kylcfg " + text.name + " --help");
    // Only the last argument may take several words. With one argument that is not repeated and
    // two words given, rest[1] is the first surplus word and the one quoted.
    const bool repeated = !after.empty() && after.back()->repeated;
    if (!repeated && rest.size() > after.size()) {
        std::string takes;
        for (const qvtool::tArgumentText& argument : text.arguments)
            takes += (takes.empty() ? "" : " ") + argument.name;
        throw tCommandError(kExitUsage,
                            "'" + rest[after.size()] + "' is one argument too many: kylcfg " +
                                text.name + " takes " + (takes.empty() ? "none" : takes),
                            "see kylcfg " + text.name + " --help");
    }
}

// Ends the run: results that could not be written are a failure of their own, except for a
// closed pipe, where the reader wanted no more.
int finish(int code, const tProgramStreams& streams, const tOutput& output)
{
    return qvtool::exitCodeAfterOutput(
        streams.out, streams.results, code,
        [&](const std::string& sentence) { output.error(tCommandError(kExitFailed, sentence)); });
}

int runCommand(const tCommands& commands, tCommandLine& line, const CLI::App* chosen,
               const tOutput& output)
{
    const qvtool::tToolText& manual = kylcfgManual();
    // These two return before the session is made below: history is given only the output, and
    // capture gets the library's path itself.
    if (chosen == commands.history) return runHistory(output);
    if (chosen == commands.capture) return runCapture(line.library, line.capture, output);
    if (chosen == commands.show) {
        // The names are checked here because show does not go through itemAndRest; an empty list
        // passes.
        requireUtf8(line.show.names);
        for (const std::string& name : line.show.names)
            requireItemName(name);
        line.show.selection = selectionOf(line.showSelection);
    }
    if (chosen == commands.list) line.list.selection = selectionOf(line.listSelection);
    if (chosen == commands.get) {
        // The words after the item are the tags. itemAndRest also fills in the item, and has to
        // run before requireWords can count what is left.
        line.getOptions.tags =
            itemAndRest(manual.command("get"), line.get, line.getSlot, line.getOptions.item);
        requireWords(manual.command("get"), line.getOptions.tags);
    }
    // For diag the words after the item are only counted against the manual, not passed on.
    if (chosen == commands.diag)
        requireWords(manual.command("diag"), itemAndRest(manual.command("diag"), line.diag,
                                                         line.diagSlot, line.diagOptions.item));
    if (chosen == commands.update) {
        const std::vector<std::string> rest = itemAndRest(manual.command("update"), line.update,
                                                          line.updateSlot, line.updateOptions.item);
        requireWords(manual.command("update"), rest);
        // requireWords has thrown if a word was missing, so front is valid as long as the manual
        // gives update an argument besides NAME.
        line.updateOptions.package = rest.front();
    }
    // The session is made only after the arguments above have passed, so a usage error in them is
    // reported without it.
    tExpertSession session(line.library);
    if (chosen == commands.info) return runInfo(session, output);
    if (chosen == commands.list) return runList(session, line.list, output);
    if (chosen == commands.show) return runShow(session, line.show, output);
    if (chosen == commands.get) return runGet(session, line.getOptions, output);
    if (chosen == commands.watch) return runWatch(session, line.watch, output);
    if (chosen == commands.diag) return runDiag(session, line.diagOptions, output);
    // What is left is update: runProgram refuses a missing command before it calls this, and the
    // others have returned above. A new command needs its own test before this line, or it would
    // run an update.
    return runUpdate(session, line.updateOptions, output);
}

} // namespace

void describeCommandLine(CLI::App& app)
{
    // The app keeps references into line after this function returns, hence the static storage; a
    // second call binds another app to the same fields.
    static tCommandLine line;
    buildCommandLine(app, line);
}

int runProgram(const std::vector<std::string>& arguments, const tProgramStreams& streams)
{
    std::vector<char*> pointers;
    // The pointers given to parse reach into this copy, so texts must not be resized, nor its
    // strings altered, until parsing is done.
    std::vector<std::string> texts = arguments;
    for (std::string& argument : texts)
        pointers.push_back(argument.data());
    bool jsonErrors = false;
    // A parse may fail before --json has been stored, so the raw arguments are searched to choose
    // the form of the error. The search also matches the word where it is another option's value;
    // after a good parse, line.json decides instead.
    for (const std::string& argument : arguments)
        jsonErrors = jsonErrors || argument == "--json";

    const qvtool::tToolText& manual = kylcfgManual();
    tCommandLine line;
    CLI::App app(manual.summary, "kylcfg");
    const tCommands commands = buildCommandLine(app, line);
    tOutput output{streams.out, streams.err, streams.in, ""};
    output.json = jsonErrors;
    output.errTerminal = streams.errTerminal;
    output.inTerminal = streams.inTerminal;

    try {
        // CLI11 takes the first element for the program's name and skips it, so arguments must
        // begin with it.
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        const CLI::App* chosen = qvtool::chosenCommand(app);
        streams.out << (chosen == nullptr
                            ? qvtool::toolHelp(manual)
                            : qvtool::commandHelp(manual, manual.command(chosen->get_name())));
        return finish(kExitSuccess, streams, output);
    } catch (const CLI::ParseError& error) {
        const CLI::App* chosen = qvtool::chosenCommand(app);
        // The command is set before the report so that the error names it; the flags in line are
        // not taken over, since the parse did not finish.
        output.command = chosen == nullptr ? "" : chosen->get_name();
        output.error(tCommandError(
            kExitUsage, qvtool::commandLineFault(error, app, manual),
            "see kylcfg " + (output.command.empty() ? "" : output.command + " ") + "--help"));
        return kExitUsage;
    }
    const CLI::App* chosen = qvtool::chosenCommand(app);
    output.command = chosen == nullptr ? "" : chosen->get_name();
    output.json = line.json;
    output.quiet = line.quiet;
    output.verbose = line.verbose;
    try {
        // --version wins over a command given beside it, and over the check for a missing one.
        if (line.version) return finish(runVersion(line.library, output), streams, output);
        if (chosen == nullptr)
            throw tCommandError(
                kExitUsage,
                "name a command: " +
                    [&] {
                        std::string names;
                        for (const std::string& name : manual.commandNames())
                            names += (names.empty() ? "" : ", ") + name;
                        return names;
                    }(),
                "see kylcfg --help");
        return finish(runCommand(commands, line, chosen, output), streams, output);
    } catch (const tCommandError& error) {
        // The error's own exit code is passed on here; the two handlers below fall through to the
        // shared return with kExitFailed.
        output.error(error);
        return finish(error.exitCode(), streams, output);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of std::exception, its base, to give a plain sentence instead
        // of what().
        output.error(tCommandError(kExitFailed, "out of memory"));
    } catch (const std::exception& error) {
        output.error(tCommandError(kExitFailed, error.what()));
    }
    return finish(kExitFailed, streams, output);
}

} // namespace kylcfg
