/*
 * Turns the status codes of the bridge library into exceptions and keeps the one session that the
 * calls need. An operation passes m_session and its arguments to m_library, then sends the status
 * through one of three paths: passed() throws negative codes, lookedUp() first lets "not found"
 * through as an invalid handle, and listed() runs the two-call size query for vectors. Zero and
 * positive codes, the warnings, go back to the caller. openSession must come first, since without
 * it the library is handed kNoBridgeSession. The two closing operations return their status
 * untested.
 */
#include "pci_brd_wrapper_ex.h"

#include "status/exception.h"

#include <algorithm>

namespace nQvPciBrdWrapper_15_0 {

namespace {

// Throws a failure of the library with the site of the operation that met it; answers any other
// status.
int32_t passed(int32_t status, const qverr::SiteRecord& site)
{
    // A warning such as 3 is returned, while a negative code is thrown. The site is built by the
    // caller, so the exception names the operation and not this helper.
    if (status < 0) throw qverr::Exception(status, site);
    return status;
}

// The lookup rule: finding nothing is no failure, and the output then names no bridge.
int32_t lookedUp(int32_t status, uint32_t& output, const qverr::SiteRecord& site)
{
    // Tested ahead of passed(), because kPciBrdErrNotFound is negative and would be thrown there.
    if (status != kPciBrdErrNotFound) return passed(status, site);
    // Written here whatever the library left in the output, so an old handle cannot be mistaken
    // for a result.
    output = kInvalidBridgeHandle;
    return status;
}

} // namespace

cPciBrdWrapper_ex::cPciBrdWrapper_ex(qverr::Status& status, const char* libraryName) noexcept
    : m_library(status, libraryName)
{
}

cPciBrdWrapper_ex::~cPciBrdWrapper_ex()
{
    // The result is dropped because a destructor has nobody to report to. m_library is a member
    // and is destroyed after this body, so its entry points can still be called here.
    if (m_open) static_cast<void>(m_library.closeSession(m_session));
}

// The caller's vector changes only at the final swap, so a throw or an empty list leaves its old
// contents in place.
template <typename Entry, typename Fetch>
int32_t cPciBrdWrapper_ex::listed(std::vector<Entry>& out, Fetch fetch)
{
    uint32_t count = 0;
    int32_t l_MacroStatus = fetch(nullptr, &count);
    // kPciBrdErrBufferTooSmall is negative too, but here it means that there are entries to fetch,
    // so it is singled out before the failure test.
    if (l_MacroStatus != kPciBrdErrBufferTooSmall) {
        if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
        return l_MacroStatus; // nothing to list
    }

    // Never an empty buffer: a null one would ask for the count again.
    std::vector<Entry> entries(std::max<uint32_t>(count, 1), Entry{});
    // Goes in as the room available and comes back as the number the library claims; count keeps
    // the real room for the clamp below.
    uint32_t written = count;
    l_MacroStatus = fetch(entries.data(), &written);
    // A list that grew since the size query answers kPciBrdErrBufferTooSmall again, and this time
    // it is thrown: there is no second try.
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);

    // A library claiming more than it had room for wrote no more than that room.
    entries.resize(std::min(written, count));
    // With room for 3, a claim of 500 leaves 3 entries and a claim of 2 leaves 2; a count of 0
    // also drops the placeholder entry.
    out.swap(entries);
    return l_MacroStatus;
}

int32_t cPciBrdWrapper_ex::openSession(uint32_t options)
{
    // The old session goes first, so a failed open leaves the wrapper closed and not on its former
    // session.
    if (m_open) closeSession();
    // The session is kept only when the library issued it.
    uint32_t session = kNoBridgeSession;
    const int32_t l_MacroStatus = m_library.openSession(options, &session);
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    m_session = session;
    m_open = true;
    return l_MacroStatus;
}

int32_t cPciBrdWrapper_ex::closeSession() noexcept
{
    // The members are reset whatever the library answers, so the destructor does not close the
    // same session again after a failed close.
    const int32_t result = m_library.closeSession(m_session);
    m_session = kNoBridgeSession;
    m_open = false;
    return result;
}

bool cPciBrdWrapper_ex::isOpen() const noexcept
{
    return m_open;
}

int32_t cPciBrdWrapper_ex::findBridgesByPciIds(uint32_t vendor, uint32_t device,
                                               uint32_t subsystemVendor, uint32_t subsystem,
                                               std::vector<uint32_t>& bridges)
{
    // listed() calls the lambda up to twice with the same ids; capturing by reference is enough,
    // as it is not kept after the call.
    return listed(bridges, [&](uint32_t* buffer, uint32_t* count) {
        return m_library.findBridgesByPciIds(m_session, vendor, device, subsystemVendor, subsystem,
                                             buffer, count);
    });
}

int32_t cPciBrdWrapper_ex::findBridgeByAddress(uint8_t bus, uint8_t device, uint8_t function,
                                               uint32_t& bridge)
{
    const int32_t l_MacroStatus =
        m_library.findBridgeByAddress(m_session, bus, device, function, &bridge);
    // QVERR_SITE is expanded in each operation to give it a site of its own. The tests look for
    // l_MacroStatus in that site, so the variable's name matters.
    return lookedUp(l_MacroStatus, bridge, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::findBridgeBySlotPath(const cSlotPath& path, uint32_t& bridge)
{
    // The status may also come from converting the path, in which case the library is not called.
    const int32_t l_MacroStatus = m_library.findBridgeBySlotPath(m_session, path, &bridge);
    return lookedUp(l_MacroStatus, bridge, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::findParentBridgeForBus(uint8_t bus, uint32_t& bridge)
{
    const int32_t l_MacroStatus = m_library.findParentBridgeForBus(m_session, bus, &bridge);
    return lookedUp(l_MacroStatus, bridge, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::getBridgeParent(uint32_t bridge, uint32_t& parent)
{
    // A bridge with no parent gives kPciBrdErrNotFound and the invalid handle, not an exception.
    const int32_t l_MacroStatus = m_library.getBridgeParent(m_session, bridge, &parent);
    return lookedUp(l_MacroStatus, parent, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::getBridgeChildren(uint32_t bridge, std::vector<uint32_t>& bridges)
{
    return listed(bridges, [&](uint32_t* buffer, uint32_t* count) {
        return m_library.getBridgeChildren(m_session, bridge, buffer, count);
    });
}

int32_t cPciBrdWrapper_ex::getBusChildren(uint8_t bus, std::vector<uint32_t>& bridges)
{
    return listed(bridges, [&](uint32_t* buffer, uint32_t* count) {
        return m_library.getBusChildren(m_session, bus, buffer, count);
    });
}

int32_t cPciBrdWrapper_ex::getRootBuses(std::vector<uint8_t>& buses)
{
    return listed(buses, [&](uint8_t* buffer, uint32_t* count) {
        return m_library.getRootBuses(m_session, buffer, count);
    });
}

int32_t cPciBrdWrapper_ex::getBridgeAddress(uint32_t bridge, uint8_t& bus, uint8_t& device,
                                            uint8_t& function)
{
    const int32_t l_MacroStatus =
        m_library.getBridgeAddress(m_session, bridge, &bus, &device, &function);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::getBridgeSlotPath(uint32_t bridge, cSlotPath& path)
{
    // The size query for the text takes place inside m_library, so listed() is not used.
    const int32_t l_MacroStatus = m_library.getBridgeSlotPath(m_session, bridge, path);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::getBridgeIds(uint32_t bridge, uint32_t* vendor, uint32_t* device,
                                        uint32_t* subsystemVendor, uint32_t* subsystem)
{
    const int32_t l_MacroStatus =
        m_library.getBridgeIds(m_session, bridge, vendor, device, subsystemVendor, subsystem);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::setAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t value)
{
    const int32_t l_MacroStatus = m_library.setAttributeU32(m_session, bridge, attribute, value);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::getAttributeU32(uint32_t bridge, uint32_t attribute, uint32_t& value)
{
    // An attribute that is not found is thrown here, unlike a bridge that is not found.
    const int32_t l_MacroStatus = m_library.getAttributeU32(m_session, bridge, attribute, &value);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::openBridge(uint32_t bridge)
{
    // The wrapper keeps no record of open bridges; pairing this with closeBridge is up to the
    // caller.
    const int32_t l_MacroStatus = m_library.openBridge(m_session, bridge);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

int32_t cPciBrdWrapper_ex::closeBridge(uint32_t bridge) noexcept
{
    return m_library.closeBridge(m_session, bridge);
}

int32_t cPciBrdWrapper_ex::eepromUpdate(uint32_t bridge, uint16_t wordA, uint16_t wordB,
                                        uint32_t valueA, uint32_t valueB, uint32_t valueC,
                                        void* data)
{
    const int32_t l_MacroStatus =
        m_library.eepromUpdate(m_session, bridge, wordA, wordB, valueA, valueB, valueC, data);
    return passed(l_MacroStatus, QVERR_SITE(l_MacroStatus));
}

} // namespace nQvPciBrdWrapper_15_0
