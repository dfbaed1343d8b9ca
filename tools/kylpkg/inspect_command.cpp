/*
 * Inspects a package file, prints the findings as JSON or text, and answers the exit code they
 * lead to.
 */
#include "commands.h"
#include "file_bytes.h"
#include "inspection.h"
#include "inspection_json.h"
#include "inspection_text.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace kylpkg {

eExitCode runInspect(const tInspectOptions& options, std::ostream& out, std::ostream& err)
{
    // A package too large for the card is refused unread, as the expert refuses it.
    std::error_code sizeError;
    // If the size cannot be had, the read below is still tried and gives the reason in its own
    // error.
    const uintmax_t size = std::filesystem::file_size(options.file, sizeError);
    std::vector<uint8_t> bytes;
    const bool tooLarge = !sizeError && size > UINT32_MAX;
    if (!tooLarge) {
        std::string error;
        if (!readFileBytes(options.file, bytes, error)) {
            err << "kylpkg inspect: cannot read '" << options.file << "': " << error << '\n';
            return kExitFile;
        }
    }
    // For a file that was too large, bytes is empty and only the size tells inspectPackage about
    // it.
    const tInspection inspection = inspectPackage(bytes, tooLarge ? size : bytes.size());
    if (options.json) {
        writeInspectionJson(inspection, out);
    } else {
        writeInspectionText(inspection, out);
    }
    return inspection.exitCode();
}

} // namespace kylpkg
