/*
 * Resolves the bridge library's functions by name once, in the constructor, and afterwards passes
 * each call on through the stored pointers. Most operations are a null check and a call; the two
 * slot path operations also convert between cSlotPath and the library's text form. No session is
 * kept here: openSession hands it to the caller, who passes it back with each later call. Failures
 * travel as status codes, because every operation is noexcept and an escaping exception would end
 * the process.
 */
#include "pci_brd_dyn_lib.h"

#include "deps/driver_library_binding.h"
#include "pxidrivertools/containers/plat_block.h"
#include "pxidrivertools/containers/plat_string.h"
#include "status/plat_status.h"

#include <cstddef>
#include <cstring>

namespace nQvPciBrdWrapper_15_0 {

using nQvKylConfixExpert_15_0::anyUnbound;
using nQvKylConfixExpert_15_0::bindEntryPoint;
using nQvPxiDriverTools_1_0::allocateBlock;
using nQvPxiDriverTools_1_0::tPlatBlock;
using nQvPxiDriverTools_1_0::tPlatString;
using qverr::tPlatStatus;

namespace {

// Calls a bound entry point, or answers that it is not loaded.
template <typename Function, typename... Arguments>
int32_t forward(Function entry, Arguments... arguments) noexcept
{
    // When the pointer is null nothing is called, so the caller's output variables keep the values
    // they had.
    return entry != nullptr ? entry(arguments...) : kPciBrdErrNotLoaded;
}

} // namespace

// The object exists even when loading or binding failed, so the caller learns of it from status
// alone. The pointers lead into m_module and are of use only while it stays loaded.
cPciBrdDynLib::cPciBrdDynLib(qverr::Status& status, const char* libraryName) noexcept
    : m_module(libraryName, status)
{
    // Covers an error the caller brought in as well as one from loading. The pointers then keep
    // their null initialisers.
    if (status.isError()) return;
    // Binding can stop part way: if QvPciBrd_GetRootBuses fails, the nine pointers before it are
    // set and the eight after it stay null. That is why each operation checks its own pointer. The
    // names are plain strings, so the compiler cannot tell whether one belongs to the member
    // beside it.
    bindEntryPoint(m_openSession, m_module, "QvPciBrd_OpenSession", status);
    bindEntryPoint(m_closeSession, m_module, "QvPciBrd_CloseSession", status);
    bindEntryPoint(m_findBridgesByPciIds, m_module, "QvPciBrd_FindBridgesByPciIds", status);
    bindEntryPoint(m_findBridgeByAddress, m_module, "QvPciBrd_FindBridgeByAddress", status);
    bindEntryPoint(m_findBridgeBySlotPath, m_module, "QvPciBrd_FindBridgeBySlotPath", status);
    bindEntryPoint(m_findParentBridgeForBus, m_module, "QvPciBrd_FindParentBridgeForBus", status);
    bindEntryPoint(m_getBridgeParent, m_module, "QvPciBrd_GetBridgeParent", status);
    bindEntryPoint(m_getBridgeChildren, m_module, "QvPciBrd_GetBridgeChildren", status);
    bindEntryPoint(m_getBusChildren, m_module, "QvPciBrd_GetBusChildren", status);
    bindEntryPoint(m_getRootBuses, m_module, "QvPciBrd_GetRootBuses", status);
    bindEntryPoint(m_getBridgeAddress, m_module, "QvPciBrd_GetBridgeAddress", status);
    bindEntryPoint(m_getBridgeSlotPath, m_module, "QvPciBrd_GetBridgeSlotPath", status);
    bindEntryPoint(m_getBridgeIds, m_module, "QvPciBrd_GetBridgeIds", status);
    bindEntryPoint(m_setAttributeU32, m_module, "QvPciBrd_SetAttributeU32", status);
    bindEntryPoint(m_getAttributeU32, m_module, "QvPciBrd_GetAttributeU32", status);
    bindEntryPoint(m_openBridge, m_module, "QvPciBrd_OpenBridge", status);
    bindEntryPoint(m_closeBridge, m_module, "QvPciBrd_CloseBridge", status);
    bindEntryPoint(m_eepromUpdate, m_module, "QvPciBrd_EepromUpdate", status);
    // A failed binding leaves null pointers too. Returning here reserves the check below for
    // bindings that reported no error and still gave null.
    if (status.isError()) return;

    // A newly added entry point has to be listed here as well as bound above, or a null one would
    // go unreported.
    if (anyUnbound(m_openSession, m_closeSession, m_findBridgesByPciIds, m_findBridgeByAddress,
                   m_findBridgeBySlotPath, m_findParentBridgeForBus, m_getBridgeParent,
                   m_getBridgeChildren, m_getBusChildren, m_getRootBuses, m_getBridgeAddress,
                   m_getBridgeSlotPath, m_getBridgeIds, m_setAttributeU32, m_getAttributeU32,
                   m_openBridge, m_closeBridge, m_eepromUpdate))
        status.set(kPciBrdErrNotLoaded, QVERR_SITE_WITHOUT_CONSTANT());
}

int32_t cPciBrdDynLib::openSession(uint32_t options, uint32_t* session) noexcept
{
    return forward(m_openSession, options, session);
}

int32_t cPciBrdDynLib::closeSession(uint32_t session) noexcept
{
    // Does not use forward, whose -313008 would make cleaning up after a failed load look like a
    // second failure.
    return m_closeSession != nullptr ? m_closeSession(session) : 0;
}

// The size query and the fetch of a list are separate calls to this method. The caller owns the
// array and runs the sequence, unlike in getBridgeSlotPath, which does both steps itself.
int32_t cPciBrdDynLib::findBridgesByPciIds(uint32_t session, uint32_t vendor, uint32_t device,
                                           uint32_t subsystemVendor, uint32_t subsystem,
                                           uint32_t* bridges, uint32_t* count) noexcept
{
    return forward(m_findBridgesByPciIds, session, vendor, device, subsystemVendor, subsystem,
                   bridges, count);
}

int32_t cPciBrdDynLib::findBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device,
                                           uint8_t function, uint32_t* bridge) noexcept
{
    return forward(m_findBridgeByAddress, session, bus, device, function, bridge);
}

int32_t cPciBrdDynLib::findBridgeBySlotPath(uint32_t session, const cSlotPath& path,
                                            uint32_t* bridge) noexcept
{
    // Checked before the conversion, so an unbound entry point is reported even for a path that
    // has no text form.
    if (m_findBridgeBySlotPath == nullptr) return kPciBrdErrNotLoaded;
    tPlatStatus conversion;
    tPlatString text;
    path.toText(text, conversion);
    if (conversion.isError()) return conversion.code;
    // The pointer from c_str is good only while text lives, which is until this call returns.
    return m_findBridgeBySlotPath(session, text.c_str(), bridge);
}

int32_t cPciBrdDynLib::findParentBridgeForBus(uint32_t session, uint8_t bus,
                                              uint32_t* bridge) noexcept
{
    return forward(m_findParentBridgeForBus, session, bus, bridge);
}

int32_t cPciBrdDynLib::getBridgeParent(uint32_t session, uint32_t bridge, uint32_t* parent) noexcept
{
    return forward(m_getBridgeParent, session, bridge, parent);
}

int32_t cPciBrdDynLib::getBridgeChildren(uint32_t session, uint32_t bridge, uint32_t* bridges,
                                         uint32_t* count) noexcept
{
    return forward(m_getBridgeChildren, session, bridge, bridges, count);
}

int32_t cPciBrdDynLib::getBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges,
                                      uint32_t* count) noexcept
{
    return forward(m_getBusChildren, session, bus, bridges, count);
}

// Fills one-byte bus numbers, where the other list operations fill four-byte bridge handles.
int32_t cPciBrdDynLib::getRootBuses(uint32_t session, uint8_t* buses, uint32_t* count) noexcept
{
    return forward(m_getRootBuses, session, buses, count);
}

int32_t cPciBrdDynLib::getBridgeAddress(uint32_t session, uint32_t bridge, uint8_t* bus,
                                        uint8_t* device, uint8_t* function) noexcept
{
    return forward(m_getBridgeAddress, session, bridge, bus, device, function);
}

int32_t cPciBrdDynLib::getBridgeSlotPath(uint32_t session, uint32_t bridge,
                                         cSlotPath& path) noexcept
{
    if (m_getBridgeSlotPath == nullptr) return kPciBrdErrNotLoaded;
    uint32_t size = 0;
    const int32_t sizeQuery = m_getBridgeSlotPath(session, bridge, nullptr, &size);
    // Too small is the expected answer to a null buffer, and the only one after which size is
    // used.
    if (sizeQuery != kPciBrdErrBufferTooSmall) return sizeQuery;

    // One byte more than the library is told of stays NUL: the text ends inside the buffer
    // whatever the library leaves there, and whatever size it claims afterwards.
    tPlatStatus allocation;
    // Widened before adding: in 32 bits a size of 0xFFFFFFFF plus 1 would wrap to 0. For a size of
    // 12 the buffer has 13 bytes, the library is told 12, and index 12 keeps its NUL.
    const std::size_t bufferSize = std::size_t{size} + 1;
    // Reports a failed allocation through a status instead of throwing, as a noexcept method
    // needs.
    const tPlatBlock<char> text = allocateBlock<char>(bufferSize, allocation);
    if (allocation.isError()) return allocation.code;
    std::memset(text.get(), 0, bufferSize);
    // A separate copy, since the library may overwrite it.
    uint32_t room = size;
    const int32_t fetch = m_getBridgeSlotPath(session, bridge, text.get(), &room);
    // Only negative answers stop here. A warning such as 1 goes on to the parse and is then
    // dropped: if the parse gives 0, the caller sees 0.
    if (fetch < 0) return fetch;

    tPlatStatus parse;
    path.fromText(text.get(), parse);
    return parse.code;
}

// The four output pointers go to the library as given, with no null check here.
int32_t cPciBrdDynLib::getBridgeIds(uint32_t session, uint32_t bridge, uint32_t* vendor,
                                    uint32_t* device, uint32_t* subsystemVendor,
                                    uint32_t* subsystem) noexcept
{
    return forward(m_getBridgeIds, session, bridge, vendor, device, subsystemVendor, subsystem);
}

int32_t cPciBrdDynLib::setAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                       uint32_t value) noexcept
{
    return forward(m_setAttributeU32, session, bridge, attribute, value);
}

int32_t cPciBrdDynLib::getAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                       uint32_t* value) noexcept
{
    return forward(m_getAttributeU32, session, bridge, attribute, value);
}

int32_t cPciBrdDynLib::openBridge(uint32_t session, uint32_t bridge) noexcept
{
    return forward(m_openBridge, session, bridge);
}

int32_t cPciBrdDynLib::closeBridge(uint32_t session, uint32_t bridge) noexcept
{
    // Answers 0 when unbound for the same reason as closeSession.
    return m_closeBridge != nullptr ? m_closeBridge(session, bridge) : 0;
}

// Passes everything through unchanged; neither data nor the words and values are checked here.
int32_t cPciBrdDynLib::eepromUpdate(uint32_t session, uint32_t bridge, uint16_t wordA,
                                    uint16_t wordB, uint32_t valueA, uint32_t valueB,
                                    uint32_t valueC, void* data) noexcept
{
    return forward(m_eepromUpdate, session, bridge, wordA, wordB, valueA, valueB, valueC, data);
}

} // namespace nQvPciBrdWrapper_15_0
