// A stand-in for the cabled-PCIe driver with one flaw, for the wrapper's tests of what the
// simulated driver never does. The build makes two libraries from this file:
// - CABLED_PCIE_TEST_LACKS_APPLY_FIRMWARE: every entry point but CabledPcie_ApplyFirmware;
// - CABLED_PCIE_TEST_SESSION_ZERO: every entry point, and a session open that succeeds with
//   session 0.
// Nothing but the session open is meant to be called; the rest answer "unavailable". Each also
// counts the calls of cabledPcieTestLibraryCalls since it was loaded, which shows whether a
// library was unloaded in between.
#include "qvdrivers/qvcpcie.h"

namespace {

using qvcpcie_api::kCabledPcieErrUnavailable;

int g_calls = 0;

} // namespace

extern "C" QVDRIVER_API int cabledPcieTestLibraryCalls()
{
    return ++g_calls;
}

int32_t CabledPcie_OpenSession(uint32_t* session)
{
#ifdef CABLED_PCIE_TEST_SESSION_ZERO
    *session = 0;
    return 0;
#else
    *session = 1;
    return kCabledPcieErrUnavailable;
#endif
}

int32_t CabledPcie_CloseSession(uint32_t)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_GetDevices(uint32_t, uint16_t*, uint32_t*)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_OpenDeviceByPciLocation(uint32_t, uint8_t, uint8_t, uint8_t, uint16_t*)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_OpenDeviceByDeviceIdentifier(uint32_t, uint16_t)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_CloseDevice(uint32_t, uint16_t)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_LoadFirmwareImage(uint32_t, uint16_t, uint32_t, uint32_t, const uint8_t*,
                                     uint64_t)
{
    return kCabledPcieErrUnavailable;
}

#ifndef CABLED_PCIE_TEST_LACKS_APPLY_FIRMWARE
int32_t CabledPcie_ApplyFirmware(uint32_t, uint8_t, uint16_t)
{
    return kCabledPcieErrUnavailable;
}
#endif

int32_t CabledPcie_GetAttributeUTF8(uint32_t, uint16_t, uint32_t, char*, uint64_t*)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_GetAttributeU32(uint32_t, uint16_t, uint32_t, uint32_t*)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_SetAttributeUTF8(uint32_t, uint16_t, uint32_t, const char*, uint64_t)
{
    return kCabledPcieErrUnavailable;
}

int32_t CabledPcie_SetAttributeU32(uint32_t, uint16_t, uint32_t, uint32_t)
{
    return kCabledPcieErrUnavailable;
}
