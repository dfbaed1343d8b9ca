#include "package_check.h"

#include "package_crc_follower.h"

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

tPackageCheck checkPackage(const uint8_t* data, uint64_t size, iImageBlockVisitor& visitor)
{
    tPackageCheck check;
    check.header = checkPackageHeaderValues(data, size);
    const tByteRange range = fileCrcRange(check.header, data, size);
    cPackageCrcFollower fileCrc(data, range.begin, range.end);
    // However the walk ends, the CRC is then carried over the rest of the package.
    check.walk = inspectImageBlocks(data, size, visitor, &fileCrc);
    checkFileCrc(check.header, fileCrc.finish());
    return check;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
