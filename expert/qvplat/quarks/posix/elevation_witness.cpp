// A file the process creates belongs to the user the process acts as: root for an elevated one.
#include "qvplat/quarks/elevation_witness.h"

#include "file_descriptor.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quarkstest {

std::optional<bool> witnessedElevation()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    std::string name = (directory / "qvelevationXXXXXX").string();
    const nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tFileDescriptor file(mkstemp(name.data()));
    if (!file.isOpen()) return std::nullopt;
    struct stat status {};
    const bool known = fstat(file.get(), &status) == 0;
    unlink(name.c_str());
    if (!known) return std::nullopt;
    return status.st_uid == 0;
}

} // namespace quarkstest
