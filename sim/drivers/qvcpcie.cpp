// The cabled-PCIe driver: every entry point forwards to the simulated system.
#include "entry_tables.h"

namespace {

// Taken when the library is loaded, before any call can come: a function-local static's guard,
// at the same address in every load of the library, would keep what ThreadSanitizer saw of it in
// an earlier load.
const QvKylSimCabledPcieEntries& g_entries = *qvkylsim_cabledPcieEntries();

const QvKylSimCabledPcieEntries& entries()
{
    return g_entries;
}

} // namespace

int32_t CabledPcie_OpenSession(uint32_t* session)
{
    return entries().openSession(session);
}

int32_t CabledPcie_CloseSession(uint32_t session)
{
    return entries().closeSession(session);
}

// With ids null this is a size query that only reports the count; a second call then fetches the
// identifiers.
int32_t CabledPcie_GetDevices(uint32_t session, uint16_t* ids, uint32_t* count)
{
    return entries().getDevices(session, ids, count);
}

int32_t CabledPcie_OpenDeviceByPciLocation(uint32_t session, uint8_t bus, uint8_t device,
                                           uint8_t function, uint16_t* id)
{
    return entries().openDeviceByPciLocation(session, bus, device, function, id);
}

int32_t CabledPcie_OpenDeviceByDeviceIdentifier(uint32_t session, uint16_t id)
{
    return entries().openDeviceByDeviceIdentifier(session, id);
}

int32_t CabledPcie_CloseDevice(uint32_t session, uint16_t id)
{
    return entries().closeDevice(session, id);
}

// Loading only stages the image; it takes effect when CabledPcie_ApplyFirmware succeeds.
int32_t CabledPcie_LoadFirmwareImage(uint32_t session, uint16_t id, uint32_t target,
                                     uint32_t version, const uint8_t* image, uint64_t byteCount)
{
    return entries().loadFirmwareImage(session, id, target, version, image, byteCount);
}

// The option comes before the identifier, unlike in the other card calls. Both are integers, so
// swapping them would still compile.
int32_t CabledPcie_ApplyFirmware(uint32_t session, uint8_t option, uint16_t id)
{
    return entries().applyFirmware(session, option, id);
}

// The size goes in as the buffer's capacity and comes back as the text's size, hence the pointer.
int32_t CabledPcie_GetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute, char* buffer,
                                    uint64_t* size)
{
    return entries().getAttributeUTF8(session, id, attribute, buffer, size);
}

int32_t CabledPcie_GetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                   uint32_t* value)
{
    return entries().getAttributeU32(session, id, attribute, value);
}

int32_t CabledPcie_SetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute,
                                    const char* text, uint64_t byteCount)
{
    return entries().setAttributeUTF8(session, id, attribute, text, byteCount);
}

int32_t CabledPcie_SetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                   uint32_t value)
{
    return entries().setAttributeU32(session, id, attribute, value);
}
