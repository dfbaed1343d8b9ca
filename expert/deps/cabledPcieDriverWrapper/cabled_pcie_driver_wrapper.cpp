#include "cabled_pcie_driver_wrapper.h"

#include "deps/driver_library_binding.h"
#include "status/exception.h"

#include <algorithm>
#include <vector>

// clang-format off
// The driver's "unavailable" code written as its error base and offset; the status text names it
// in this form.
#define CABLED_PCIE_ERR_UNAVAILABLE (-388830-2)
// clang-format on

namespace nQvKylConfixExpert_15_0 {

namespace {

using qvcpcie_api::kCabledPcieErrBufferTooSmall;

static_assert(CABLED_PCIE_ERR_UNAVAILABLE == qvcpcie_api::kCabledPcieErrUnavailable);

// The first call of a size query may answer that the caller's (absent) buffer is too small.
bool sizeQueryFailed(int32_t result)
{
    return result < 0 && result != kCabledPcieErrBufferTooSmall;
}

} // namespace

cCabledPcieDriverWrapper::cCabledPcieDriverWrapper(const char* libraryName)
    : m_module(loadDriverLibrary(libraryName))
{
    bindEntryPoint(m_openSession, m_module, "CabledPcie_OpenSession");
    bindEntryPoint(m_closeSession, m_module, "CabledPcie_CloseSession");
    bindEntryPoint(m_getDevices, m_module, "CabledPcie_GetDevices");
    bindEntryPoint(m_openDeviceByPciLocation, m_module, "CabledPcie_OpenDeviceByPciLocation");
    bindEntryPoint(m_openDeviceByDeviceIdentifier, m_module,
                   "CabledPcie_OpenDeviceByDeviceIdentifier");
    bindEntryPoint(m_closeDevice, m_module, "CabledPcie_CloseDevice");
    bindEntryPoint(m_loadFirmwareImage, m_module, "CabledPcie_LoadFirmwareImage");
    bindEntryPoint(m_applyFirmware, m_module, "CabledPcie_ApplyFirmware");
    bindEntryPoint(m_getAttributeUTF8, m_module, "CabledPcie_GetAttributeUTF8");
    bindEntryPoint(m_getAttributeU32, m_module, "CabledPcie_GetAttributeU32");
    bindEntryPoint(m_setAttributeUTF8, m_module, "CabledPcie_SetAttributeUTF8");
    bindEntryPoint(m_setAttributeU32, m_module, "CabledPcie_SetAttributeU32");

    // A lookup failure is not thrown while another exception unwinds; nothing unbound is called.
    if (anyUnbound(m_openSession, m_closeSession, m_getDevices, m_openDeviceByPciLocation,
                   m_openDeviceByDeviceIdentifier, m_closeDevice, m_loadFirmwareImage,
                   m_applyFirmware, m_getAttributeUTF8, m_getAttributeU32, m_setAttributeUTF8,
                   m_setAttributeU32))
        QVERR_THROW(CABLED_PCIE_ERR_UNAVAILABLE);

    const int32_t l_Status = m_openSession(&m_session);
    if (l_Status < 0) QVERR_THROW(l_Status);
    if (m_session == 0) QVERR_THROW(CABLED_PCIE_ERR_UNAVAILABLE);
}

cCabledPcieDriverWrapper::~cCabledPcieDriverWrapper()
{
    m_closeSession(m_session);
}

int32_t cCabledPcieDriverWrapper::getDevices(std::set<uint16_t>& ids)
{
    ids.clear();
    uint32_t count = 0;
    int32_t l_Result = m_getDevices(m_session, nullptr, &count);
    if (sizeQueryFailed(l_Result)) QVERR_THROW(l_Result);
    if (count == 0) return std::max(l_Result, 0);

    std::vector<uint16_t> buffer(count);
    uint32_t fetched = count;
    l_Result = m_getDevices(m_session, buffer.data(), &fetched);
    if (l_Result < 0) QVERR_THROW(l_Result);
    // The driver's count says how many entries it wrote; one larger than the buffer cannot be
    // true, so no entry outside the buffer is taken.
    ids.insert(buffer.begin(), buffer.begin() + std::min(fetched, count));
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::openDeviceByDeviceIdentifier(uint16_t id)
{
    const int32_t l_Result = m_openDeviceByDeviceIdentifier(m_session, id);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

uint16_t cCabledPcieDriverWrapper::openDeviceByPciLocation(uint8_t bus, uint8_t device,
                                                           uint8_t function)
{
    uint16_t id = 0;
    const int32_t l_Result = m_openDeviceByPciLocation(m_session, bus, device, function, &id);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return id;
}

int32_t cCabledPcieDriverWrapper::closeDevice(uint16_t id) noexcept
{
    return m_closeDevice(m_session, id);
}

int32_t cCabledPcieDriverWrapper::loadFirmwareImage(uint16_t id, uint32_t target, uint32_t version,
                                                    const uint8_t* image, uint64_t byteCount)
{
    const int32_t l_Result = m_loadFirmwareImage(m_session, id, target, version, image, byteCount);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::applyFirmware(uint8_t option, uint16_t id)
{
    const int32_t l_Result = m_applyFirmware(m_session, option, id);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::getAttributeUTF8(uint16_t id, uint32_t attribute,
                                                   std::string& text)
{
    uint64_t size = 0;
    int32_t l_Result = m_getAttributeUTF8(m_session, id, attribute, nullptr, &size);
    if (sizeQueryFailed(l_Result)) QVERR_THROW(l_Result);

    // Zero-filled and never empty, so that the fetch always gets a real buffer; only the size
    // the driver asked for is offered to it.
    std::vector<char> buffer(std::max<uint64_t>(size, 1));
    uint64_t written = size;
    l_Result = m_getAttributeUTF8(m_session, id, attribute, buffer.data(), &written);
    if (l_Result < 0) QVERR_THROW(l_Result);
    // The text ends at its NUL, or at the end of the buffer when the driver wrote none; whatever
    // size the driver reports now, nothing beyond the buffer is read.
    const char* const begin = buffer.data();
    text.assign(begin, std::find(begin, begin + size, '\0'));
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::getAttributeU32(uint16_t id, uint32_t attribute, uint32_t* value)
{
    const int32_t l_Result = m_getAttributeU32(m_session, id, attribute, value);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::setAttributeUTF8(uint16_t id, uint32_t attribute,
                                                   std::string text)
{
    // The byte count includes the NUL.
    const int32_t l_Result =
        m_setAttributeUTF8(m_session, id, attribute, text.c_str(), uint64_t{text.size()} + 1);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

int32_t cCabledPcieDriverWrapper::setAttributeU32(uint16_t id, uint32_t attribute, uint32_t value)
{
    const int32_t l_Result = m_setAttributeU32(m_session, id, attribute, value);
    if (l_Result < 0) QVERR_THROW(l_Result);
    return l_Result;
}

} // namespace nQvKylConfixExpert_15_0
