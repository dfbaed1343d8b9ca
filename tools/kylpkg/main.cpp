// kylpkg: writes firmware package files for the PCIe-KX16 card and inspects them with the
// expert's own readers.
#include "commands.h"
#include "exit_codes.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>

namespace {

using namespace kylpkg;

// Shown under the help of the program and of both commands. The numbers are plain text, so they
// have to be kept in step with the values in exit_codes.h.
constexpr const char* kExitCodes = "Exit codes:\n"
                                   "  0  written; or an update with the package would succeed\n"
                                   "  1  an update with the package would be refused or fail\n"
                                   "  2  a wrong command line\n"
                                   "  3  a file that cannot be read or written, or no memory left\n"
                                   "  4  an update would succeed, but bytes after the last block "
                                   "look like a block and are passed over";

// Declares the command line, parses it and runs the chosen command, whose result becomes the exit
// code. The options are bound to local structs by reference, so those have to live until the
// command has run.
int run(int argc, char** argv)
{
    CLI::App app("Writes and inspects firmware package files of the PCIe-KX16 card.", "kylpkg");
    app.footer(kExitCodes);
    // Exactly one command must be given. The end of this function relies on it: after a successful
    // parse, whatever is not build is inspect.
    app.require_subcommand(1);

    tBuildOptions build;
    CLI::App* buildCommand = app.add_subcommand(
        "build", "Write a package from image files, one image block per --image, in order.");
    buildCommand->add_option("-o,--output", build.output, "the package file to write")->required();
    // The default shown in the help is taken from build.format at this moment, so tBuildOptions
    // must already hold it.
    buildCommand->add_option("--format", build.format, "FileFormat, 4 or later")
        ->capture_default_str();
    buildCommand->add_option("--models", build.models, "SupportedModelList")->capture_default_str();
    buildCommand->add_option("--version", build.version, "PackageVersion, e.g. 26.3.0f238")
        ->required();
    // take_all keeps each --image that is given, in order, instead of settling on one of them.
    buildCommand
        ->add_option("--image", build.images,
                     "TARGET:VERSION:FILE: an image for ImageTarget TARGET (a number), with "
                     "Version VERSION (e.g. 1.2.3f45, or a number), from FILE")
        ->required()
        ->take_all();
    buildCommand->footer(kExitCodes);

    tInspectOptions inspect;
    CLI::App* inspectCommand = app.add_subcommand(
        "inspect", "Show every header value and every block of a package, and whether an update "
                   "with it would succeed, and if not, why.");
    inspectCommand->add_option("file", inspect.file, "the package file")->required();
    inspectCommand->add_flag("--json", inspect.json, "the report as JSON");
    inspectCommand->footer(kExitCodes);

    // CallForHelp derives from ParseError and has to be caught first; otherwise --help would be
    // reported as a wrong command line. app.exit prints the help and returns 0 for it.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line: which command, what is wrong.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        // The list is empty when no known command was given. When build lacks its --output, the
        // message starts with "kylpkg build" and points to "kylpkg build --help".
        const std::string where =
            chosen.empty() ? "kylpkg" : "kylpkg " + chosen.front()->get_name();
        std::cerr << where << ": " << error.what() << " (see " << where << " --help)\n";
        return kExitUsage;
    }
    if (buildCommand->parsed()) return runBuild(build, std::cout, std::cerr);
    return runInspect(inspect, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv)
{
    // bad_alloc is itself a std::exception, so its handler comes first to give the plainer
    // message. Both handlers then fall through to the return of kExitFile at the end.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "kylpkg: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "kylpkg: " << e.what() << '\n';
    }
    return kExitFile;
}
