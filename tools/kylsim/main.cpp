// kylsim: tools for the simulated KYL system. import-capture writes the system a capture shows
// (kylcfg capture) as a topology file that a person can read and edit, the same system the
// simulation replays when QVKYL_SIM_TOPOLOGY names the capture itself.
#include "capture_reader.h"
#include "topology_file.h"
#include "topology_writer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Exit codes: 0 written, 1 the capture is refused, 2 a wrong command line or a file that cannot
// be read or written.
constexpr int kWritten = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

int importCapture(const std::string& input, const std::string& output)
{
    std::string error;
    const std::optional<std::string> text =
        qvsim::readTopologyFile(qvsim::pathFromUtf8(input), error);
    if (!text) {
        std::cerr << "kylsim import-capture: cannot read " << input << ": " << error << '\n';
        return kUsage;
    }
    auto outcome = qvsim::readCapture(*text);
    if (const auto* refusal = std::get_if<qvsim::CaptureRefusal>(&outcome)) {
        std::cerr << "kylsim import-capture: capture refused: " << input << ":" << refusal->line
                  << ": " << refusal->reason << '\n';
        return kRefused;
    }
    const auto& reading = std::get<qvsim::CaptureReading>(outcome);
    if (!reading.cutShort.empty())
        std::cerr << "kylsim import-capture: read as far as it is whole: " << input << ":"
                  << reading.cutShort << '\n';
    for (const std::string& note : reading.notes)
        std::cerr << "kylsim import-capture: " << input << ": " << note << '\n';
    std::ofstream file(qvsim::pathFromUtf8(output), std::ios::binary | std::ios::trunc);
    file << qvsim::writeTopology(reading.topology, "the system " + input + " shows");
    file.close();
    if (!file) {
        std::cerr << "kylsim import-capture: cannot write " << output << '\n';
        return kUsage;
    }
    std::cout << "wrote " << output << ": " << reading.topology.devices.size() << " devices, "
              << reading.topology.bridges.size() << " bridges, " << reading.topology.cards.size()
              << " cabled-PCIe cards, " << reading.topology.chassis.size() << " chassis, "
              << reading.topology.failures.size() << " failures\n";
    return kWritten;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Tools for the simulated KYL system.", "kylsim");
    app.require_subcommand(1);
    std::string input;
    std::string output;
    CLI::App* import = app.add_subcommand(
        "import-capture", "Write the system a capture shows as an editable topology file.");
    import->add_option("capture", input, "the capture (kylcfg capture -o FILE)")->required();
    import->add_option("-o", output, "the topology file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << "kylsim: " << error.what() << "; see kylsim --help\n";
        return kUsage;
    }
    try {
        return importCapture(input, output);
    } catch (const std::exception& error) {
        std::cerr << "kylsim import-capture: " << error.what() << '\n';
        return kUsage;
    }
}
