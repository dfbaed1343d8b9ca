#include "commands.h"
#include "file_bytes.h"
#include "inspection.h"
#include "inspection_json.h"
#include "inspection_text.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kylpkg {

eExitCode runInspect(const tInspectOptions& options, const tOutput& output)
{
    // A package too large for the card is refused unread, as the expert refuses it.
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(options.file, sizeError);
    std::vector<uint8_t> bytes;
    const bool tooLarge = !sizeError && size > UINT32_MAX;
    if (!tooLarge) {
        std::string error;
        if (!readFileBytes(options.file, bytes, error))
            throw tToolFailure(kExitUsage, "cannot read '" + options.file + "': " + error);
    }
    const tInspection inspection = inspectPackage(bytes, tooLarge ? size : bytes.size());
    if (output.json) {
        writeInspectionJson(inspection, output.out);
    } else {
        writeInspectionText(inspection, output.out);
    }
    return inspection.exitCode();
}

} // namespace kylpkg
