// kylpkg: writes firmware package files for the PCIe-KX16 card and inspects them with the
// expert's own readers.
#include "commands.h"
#include "exit_codes.h"
#include "manual.h"

#include "common/command_line_faults.h"
#include "common/error_report.h"
#include "common/help_text.h"
#include "common/manual_command_line.h"
#include "common/platform/standard_streams.h"
#include "common/result_stream.h"
#include "common/tool_version.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>

namespace {

using namespace kylpkg;

// The options a person may write after a command as well as before it.
struct tGlobalOptions {
    bool json = false;
    bool version = false;
};

// A check of --format: a whole number from 4 on, before CLI11 converts it.
CLI::Validator formatCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            long long number = 0;
            std::size_t used = 0;
            try {
                number = std::stoll(text, &used, 10);
            } catch (...) {
                used = 0;
            }
            if (used == 0 || used != text.size() || text[0] == '+' || number > INT32_MAX)
                return "'" + text + "' is not a whole number";
            return {};
        },
        "NUMBER", "whole number");
}

void reportFailure(const std::string& command, eExitCode code, const std::string& message,
                   const std::string& hint, bool json)
{
    qvtool::writeErrorReport(std::cerr, {"kylpkg", command, message, hint, int(code)}, json);
}

// Ends the run after the command: output that could not be written is a failure of its own,
// except for a closed pipe, where the reader wanted no more.
int finish(int code, const std::string& command, bool json)
{
    qvtool::tResultStream& out = qvtool::standardOutput();
    return qvtool::exitCodeAfterOutput(out, &out, code, [&](const std::string& sentence) {
        reportFailure(command, kExitFailed, sentence, {}, json);
    });
}

int run(int argc, char** argv)
{
    const qvtool::tToolText& manual = kylpkgManual();
    bool jsonErrors = false;
    for (int i = 1; i < argc; ++i)
        jsonErrors = jsonErrors || std::string(argv[i]) == "--json";

    tGlobalOptions global;
    CLI::App app(manual.summary, "kylpkg");
    app.require_subcommand(0, 1);
    app.add_flag("--json", global.json, manual.globalOption("--json").text);
    app.add_flag("--version", global.version, manual.globalOption("--version").text);

    const auto command = [&](const char* name) {
        return qvtool::addManualCommand(app, manual, name);
    };
    tBuildOptions build;
    CLI::App* buildCommand = command("build");
    const qvtool::tCommandText& buildText = manual.command("build");
    buildCommand->add_option("-o,--output", build.output, buildText.option("--output").text)
        ->required();
    buildCommand->add_option("--version", build.version, buildText.option("--version").text)
        ->required();
    buildCommand->add_option("--image", build.images, buildText.option("--image").text)
        ->required()
        ->take_all();
    buildCommand->add_option("--format", build.format, buildText.option("--format").text)
        ->check(formatCheck());
    buildCommand->add_option("--models", build.models, buildText.option("--models").text);

    tInspectOptions inspect;
    CLI::App* inspectCommand = command("inspect");
    inspectCommand
        ->add_option("FILE", inspect.file, manual.command("inspect").argument("FILE").text)
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const CLI::App* chosen = qvtool::chosenCommand(app);
        qvtool::standardOutput() << (chosen == nullptr
                                         ? qvtool::toolHelp(manual)
                                         : qvtool::commandHelp(manual,
                                                               manual.command(chosen->get_name())));
        return finish(kExitSuccess, "", false);
    } catch (const CLI::ParseError& error) {
        const CLI::App* chosen = qvtool::chosenCommand(app);
        const std::string name = chosen == nullptr ? "" : chosen->get_name();
        reportFailure(name, kExitUsage, qvtool::commandLineFault(error, app, manual),
                      "see kylpkg " + (name.empty() ? "" : name + " ") + "--help", jsonErrors);
        return kExitUsage;
    }
    const CLI::App* chosen = qvtool::chosenCommand(app);
    if (global.version && chosen != buildCommand) {
        qvtool::standardOutput() << "kylpkg " << qvtool::toolVersion() << '\n';
        return finish(kExitSuccess, "", false);
    }
    if (chosen == nullptr) {
        reportFailure("", kExitUsage,
                      "name a command: build (writes a package) or inspect (reads one)",
                      "see kylpkg --help", jsonErrors);
        return kExitUsage;
    }
    const std::string name = chosen->get_name();
    const tOutput output{qvtool::standardOutput(), std::cerr, global.json};
    try {
        const eExitCode code =
            chosen == buildCommand ? runBuild(build, output) : runInspect(inspect, output);
        return finish(code, name, global.json);
    } catch (const tToolFailure& failure) {
        qvtool::standardOutput().flush();
        reportFailure(name, failure.exitCode(), failure.what(), {}, global.json);
        return failure.exitCode();
    } catch (const std::bad_alloc&) {
        reportFailure(name, kExitFailed, "out of memory", {}, global.json);
    } catch (const std::exception& error) {
        reportFailure(name, kExitFailed, error.what(), {}, global.json);
    }
    return kExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    qvtool::platform::keepRunningOnClosedPipes();
    try {
        return run(argc, argv);
    } catch (...) {
        std::fputs("kylpkg: an unexpected failure\n", stderr);
        return kExitFailed;
    }
}
