// Writes the manual pages and the bash completion of kylcfg and kylpkg from their manuals, the
// same ones their command lines and their --help are made from:
//     write_manuals DIRECTORY
// gives DIRECTORY/man/man1/kylcfg.1 and kylpkg.1, and
// DIRECTORY/bash-completion/completions/kylcfg and kylpkg.
#include "kylcfg/manual.h"
#include "kylpkg/manual.h"

#include "common/bash_completion.h"
#include "common/man_page.h"
#include "common/tool_version.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "write_manuals: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: write_manuals DIRECTORY\n", stderr);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    const std::string version = std::string("qvkylcfe ") + qvtool::toolVersion();
    bool written = true;
    for (const qvtool::tToolText* tool : {&kylcfg::kylcfgManual(), &kylpkg::kylpkgManual()}) {
        written = writeFile(directory / "man" / "man1" / (tool->name + ".1"),
                            qvtool::manPage(*tool, version)) &&
                  written;
        written = writeFile(directory / "bash-completion" / "completions" / tool->name,
                            qvtool::bashCompletion(*tool)) &&
                  written;
    }
    return written ? 0 : 1;
}
