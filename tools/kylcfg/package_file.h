// A firmware package file read whole, handed to the expert as the host's image object.
#pragma once

#include "com_ref.h"

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kylcfg {

// The file's bytes; throws tCommandError (kExitUsage) with the reason when it cannot be read.
std::vector<uint8_t> readPackageFile(const std::string& path);

// An image object over the bytes, with one reference for the caller; the expert takes its own
// for as long as it reads them.
tComRef<IcxSysBinaryImage> makePackageImage(std::vector<uint8_t> bytes);

} // namespace kylcfg
