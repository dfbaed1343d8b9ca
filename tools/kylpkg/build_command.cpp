#include "commands.h"
#include "file_bytes.h"
#include "image_argument.h"
#include "package_versions.h"
#include "package_writer.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace kylpkg {

namespace {

bool isOneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

eExitCode runBuild(const tBuildOptions& options, const tOutput& output)
{
    if (options.format < 4)
        throw tToolFailure(kExitUsage, "--format " + std::to_string(options.format) +
                                           ": the card accepts format 4 and later only");
    if (!isOneLine(options.models) || options.models.find("QV PCIe-KX16") == std::string::npos)
        throw tToolFailure(kExitUsage, "--models '" + options.models +
                                           "': the list must name \"QV PCIe-KX16\" on one line");
    if (!isPackageVersion(options.version))
        throw tToolFailure(kExitUsage,
                           "--version '" + options.version +
                               "': not a version like 26.3.0f238 (major.minor.fix, a phase letter "
                               "d, a, b or f, the build)");
    tPackage package;
    package.format = options.format;
    package.models = options.models;
    package.version = options.version;
    for (const std::string& argument : options.images) {
        tImageArgument given;
        std::string error;
        if (!parseImageArgument(argument, given, error))
            throw tToolFailure(kExitUsage, "--image " + error);
        tPackageImage image;
        image.target = given.target;
        image.version = given.version;
        if (!readFileBytes(given.file, image.bytes, error))
            throw tToolFailure(kExitUsage, "--image '" + argument + "': cannot read '" +
                                               given.file + "': " + error);
        if (image.bytes.empty())
            throw tToolFailure(kExitUsage, "--image '" + argument + "': '" + given.file +
                                               "' is empty, and a block needs at least one byte");
        package.images.push_back(std::move(image));
    }
    const std::string warning = versionWarning(package.version, package.images.front().version);
    const std::string bytes = writePackage(package);
    std::string error;
    if (!writeFileBytes(options.output, bytes, error))
        throw tToolFailure(kExitFailed, "cannot write '" + options.output + "': " + error);
    if (output.json) {
        const nlohmann::ordered_json json = {
            {"file", options.output},
            {"bytes", bytes.size()},
            {"images", package.images.size()},
            {"warnings", warning.empty() ? nlohmann::ordered_json::array()
                                         : nlohmann::ordered_json::array({warning})}};
        output.out << json.dump(2) << '\n';
        return kExitSuccess;
    }
    if (!warning.empty()) output.err << "kylpkg build: warning: " << warning << '\n';
    output.out << "wrote " << options.output << ": " << bytes.size() << " bytes, "
               << package.images.size() << (package.images.size() == 1 ? " image\n" : " images\n");
    return kExitSuccess;
}

} // namespace kylpkg
