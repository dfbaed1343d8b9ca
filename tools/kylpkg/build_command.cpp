/*
 * Builds a package file from the options of the build command. runBuild checks the format, models
 * and version first, then parses and reads each image in the order given, and finally has
 * writePackage lay out the bytes. The first problem ends the command with one line of error. The
 * output file is opened only after every image was accepted, so a refused argument leaves an
 * existing file as it was.
 */
#include "commands.h"
#include "file_bytes.h"
#include "image_argument.h"
#include "package_writer.h"

#include <ostream>

namespace kylpkg {

namespace {

constexpr const char* kCommand = "kylpkg build: ";

bool isOneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

eExitCode runBuild(const tBuildOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.format < 4) {
        err << kCommand << "--format " << options.format
            << ": the card accepts format 4 and later only\n";
        return kExitUsage;
    }
    // The name is searched for within the text, so the list may name other models beside it.
    if (!isOneLine(options.models) || options.models.find("QV PCIe-KX16") == std::string::npos) {
        err << kCommand << "--models '" << options.models
            << "': the list must name \"QV PCIe-KX16\" on one line\n";
        return kExitUsage;
    }
    if (!isPackageVersion(options.version)) {
        err << kCommand << "--version '" << options.version
            << "': not a version like 26.3.0f238 (major.minor.fix, a phase letter d, a, b or f, "
               "the build)\n";
        return kExitUsage;
    }
    tPackage package;
    package.format = options.format;
    package.models = options.models;
    package.version = options.version;
    for (const std::string& argument : options.images) {
        tImageArgument given;
        std::string error;
        // The error text already quotes the argument, so only the option's name is put before it.
        if (!parseImageArgument(argument, given, error)) {
            err << kCommand << "--image " << error << '\n';
            return kExitUsage;
        }
        tPackageImage image;
        image.target = given.target;
        image.version = given.version;
        // An unreadable file answers kExitFile, whereas an empty one below counts as a wrong
        // command line.
        if (!readFileBytes(given.file, image.bytes, error)) {
            err << kCommand << "--image '" << argument << "': cannot read '" << given.file
                << "': " << error << '\n';
            return kExitFile;
        }
        if (image.bytes.empty()) {
            err << kCommand << "--image '" << argument << "': '" << given.file
                << "' is empty, and a block needs at least one byte\n";
            return kExitUsage;
        }
        package.images.push_back(std::move(image));
    }
    const std::string bytes = writePackage(package);
    std::string error;
    if (!writeFileBytes(options.output, bytes, error)) {
        err << kCommand << "cannot write '" << options.output << "': " << error << '\n';
        return kExitFile;
    }
    // The size is that of the whole package, not the sum of the images.
    out << "wrote " << options.output << ": " << bytes.size() << " bytes, " << package.images.size()
        << (package.images.size() == 1 ? " image\n" : " images\n");
    return kExitSuccess;
}

} // namespace kylpkg
