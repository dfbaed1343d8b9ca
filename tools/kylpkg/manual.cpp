#include "manual.h"

namespace kylpkg {

const qvtool::tToolText& kylpkgManual()
{
    static const qvtool::tToolText manual{
        .name = "kylpkg",
        .summary = "write and inspect firmware packages of the PCIe-KX16 card",
        .description =
            "kylpkg writes firmware package files for the PCIe-KX16 card and inspects them with "
            "the expert's own readers, so that what it says about a package is what an update "
            "with it would find. kylcfg update installs a package on a card.",
        .commands =
            {
                {.name = "build",
                 .usages = {"-o FILE --version VERSION --image TARGET:VERSION:FILE..."},
                 .summary = "Write a package from image files, one image block per --image.",
                 .description =
                     "Writes the package header (FileFormat, SupportedModelList, PackageVersion) "
                     "and one image block per --image, in the order given, computes every length "
                     "and CRC and writes the Base64 text in lines of 76 characters.\n\n"
                     "A card takes the version of the first image it is given for its own "
                     "firmware version: build warns when that version differs from the "
                     "package's, since an update with the package then leaves the card reporting "
                     "another version than the package names.",
                 .options =
                     {
                         {.names = "-o,--output",
                          .value = "FILE",
                          .text = "the package file to write",
                          .completes = "files"},
                         {.names = "--version",
                          .value = "VERSION",
                          .text = "PackageVersion, a version such as 26.3.0f238 "
                                  "(major.minor.fix, a phase letter d, a, b or f, the build)"},
                         {.names = "--image",
                          .value = "TARGET:VERSION:FILE",
                          .text = "an image block: ImageTarget TARGET (a number), Version VERSION "
                                  "(a version such as 1.2.3f45, or a number) and the image read "
                                  "from FILE (everything after the second colon, so that "
                                  "Windows paths work); give one per image, in order",
                          .repeatable = true},
                         {.names = "--format",
                          .value = "NUMBER",
                          .text = "FileFormat, 4 or later (default 4)"},
                         {.names = "--models",
                          .value = "TEXT",
                          .text = "SupportedModelList, which must name QV PCIe-KX16 (default "
                                  "\"QV PCIe-KX16\")"},
                     }},
                {.name = "inspect",
                 .usages = {"FILE"},
                 .summary = "Show a package's header and blocks and whether an update with it "
                            "would succeed.",
                 .description =
                     "Shows every header value with what it reads as, every image block (its "
                     "target, its version, the stated length and CRC beside the decoded ones) "
                     "and how the walk over the blocks ends, then whether an update with the "
                     "package would succeed, and if not, why. The exit code tells the verdict.",
                 .arguments = {{.name = "FILE", .text = "the package file", .completes = "files"}}},
            },
        .globalOptions =
            {
                {.names = "--json", .text = "output as JSON, errors included"},
                {.names = "--version", .text = "kylpkg's version"},
                {.names = "-h,--help", .text = "this help, or a command's"},
            },
        .seeAlso = {"kylcfg(1)"},
    };
    return manual;
}

} // namespace kylpkg
