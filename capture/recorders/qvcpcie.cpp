// The recording cabled-PCIe driver: every entry point forwards to the real qvcpcie and is
// recorded.
#include "qvdrivers/qvcpcie.h"
#include "recorded_call.h"

using namespace qvkylcap::recorder;

int32_t CabledPcie_OpenSession(uint32_t* session)
{
    return QVKYLCAP_FORWARD(CabledPcie_OpenSession, Pointee(session));
}

int32_t CabledPcie_CloseSession(uint32_t session)
{
    return QVKYLCAP_FORWARD(CabledPcie_CloseSession, Scalar(session));
}

int32_t CabledPcie_GetDevices(uint32_t session, uint16_t* ids, uint32_t* count)
{
    return QVKYLCAP_FORWARD(CabledPcie_GetDevices, Scalar(session), OutArray(ids, count),
                            Pointee(count));
}

int32_t CabledPcie_OpenDeviceByPciLocation(uint32_t session, uint8_t bus, uint8_t device,
                                           uint8_t function, uint16_t* id)
{
    return QVKYLCAP_FORWARD(CabledPcie_OpenDeviceByPciLocation, Scalar(session), Scalar(bus),
                            Scalar(device), Scalar(function), Pointee(id));
}

int32_t CabledPcie_OpenDeviceByDeviceIdentifier(uint32_t session, uint16_t id)
{
    return QVKYLCAP_FORWARD(CabledPcie_OpenDeviceByDeviceIdentifier, Scalar(session), Scalar(id));
}

int32_t CabledPcie_CloseDevice(uint32_t session, uint16_t id)
{
    return QVKYLCAP_FORWARD(CabledPcie_CloseDevice, Scalar(session), Scalar(id));
}

int32_t CabledPcie_LoadFirmwareImage(uint32_t session, uint16_t id, uint32_t target,
                                     uint32_t version, const uint8_t* image, uint64_t byteCount)
{
    return QVKYLCAP_FORWARD(CabledPcie_LoadFirmwareImage, Scalar(session), Scalar(id),
                            Scalar(target), Scalar(version), BytesIn(image, byteCount),
                            Scalar(byteCount));
}

int32_t CabledPcie_ApplyFirmware(uint32_t session, uint8_t option, uint16_t id)
{
    return QVKYLCAP_FORWARD(CabledPcie_ApplyFirmware, Scalar(session), Scalar(option), Scalar(id));
}

int32_t CabledPcie_GetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute, char* buffer,
                                    uint64_t* size)
{
    return QVKYLCAP_FORWARD(CabledPcie_GetAttributeUTF8, Scalar(session), Scalar(id),
                            Scalar(attribute), SizedText(buffer, size), Pointee(size));
}

int32_t CabledPcie_GetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                   uint32_t* value)
{
    return QVKYLCAP_FORWARD(CabledPcie_GetAttributeU32, Scalar(session), Scalar(id),
                            Scalar(attribute), Pointee(value));
}

int32_t CabledPcie_SetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute,
                                    const char* text, uint64_t byteCount)
{
    return QVKYLCAP_FORWARD(CabledPcie_SetAttributeUTF8, Scalar(session), Scalar(id),
                            Scalar(attribute), BoundedText(text, byteCount), Scalar(byteCount));
}

int32_t CabledPcie_SetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                   uint32_t value)
{
    return QVKYLCAP_FORWARD(CabledPcie_SetAttributeU32, Scalar(session), Scalar(id),
                            Scalar(attribute), Scalar(value));
}
