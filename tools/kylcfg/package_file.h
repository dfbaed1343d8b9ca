// A firmware package file read whole, handed to the expert as the host's image object.
#pragma once

#include "com_ref.h"

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kylcfg {

// A package's bytes, shared by the image object and kylcfg, which reads them again to say why
// the expert refused them.
using tPackageBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The file's bytes; throws tCommandError (kExitUsage) with the reason when it cannot be read or
// holds nothing.
tPackageBytes readPackageFile(const std::string& path);

// An image object over the bytes, with one reference for the caller; the expert takes its own
// for as long as it reads them.
tComRef<IcxSysBinaryImage> makePackageImage(tPackageBytes bytes);

} // namespace kylcfg
