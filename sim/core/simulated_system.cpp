#include "simulated_system.h"

#include "capture_reader.h"
#include "default_topology.h"
#include "json_position.h"
#include "qvkylsim/control.h"
#include "topology_reader.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace qvsim {

namespace {

uint32_t locationOf(const CabledPcieCard& card)
{
    return (uint32_t{card.bus} << 16) | (uint32_t{card.device} << 8) | card.function;
}

} // namespace

SimulatedSystem& SimulatedSystem::instance()
{
    static SimulatedSystem system;
    return system;
}

SimulatedSystem::SimulatedSystem()
{
    const char* firmwareState = std::getenv("QVKYL_SIM_FIRMWARE_STATE");
    if (firmwareState != nullptr && *firmwareState != '\0')
        m_firmwareState.emplace(pathFromUtf8(firmwareState));
    const char* named = std::getenv("QVKYL_SIM_TOPOLOGY");
    if (named != nullptr && *named != '\0')
        loadTopologyFile(named);
    else
        loadDefaultTopology();
}

void SimulatedSystem::lookAtTopologyFile(bool now)
{
    if (m_watch && m_watch->hasChanged(now)) loadWatchedFile();
}

int32_t SimulatedSystem::loadTopologyFile(const std::string& path)
{
    // The watch takes the file's stamp before the file is read, so a change made while it is
    // read is seen later.
    m_watch.emplace(pathFromUtf8(path));
    m_watchedName = path;
    return loadWatchedFile();
}

int32_t SimulatedSystem::loadTopologyText(std::string_view text)
{
    m_watch.reset();
    return loadText(text, "topology text");
}

int32_t SimulatedSystem::loadDefaultTopology()
{
    m_watch.reset();
    return loadText(kDefaultTopology, "built-in topology");
}

int32_t SimulatedSystem::loadWatchedFile()
{
    std::string error;
    const auto text = readTopologyFile(m_watch->path(), error);
    if (!text) return refuse(m_watchedName + ": " + error);
    return loadText(*text, m_watchedName);
}

int32_t SimulatedSystem::loadText(std::string_view text, const std::string& source)
{
    if (looksLikeCapture(text)) return loadCapture(text, source);
    m_replay.reset();
    auto outcome = readTopology(text);
    if (const auto* refusal = std::get_if<TopologyRefusal>(&outcome)) {
        const TextPosition position = positionOf(text, refusal->offset);
        return refuse(source + ":" + std::to_string(position.line) + ":" +
                      std::to_string(position.column) + ": " + refusal->reason);
    }
    install(std::move(std::get<Topology>(outcome)));
    m_hardwarePresent = true;
    m_topologyError.clear();
    invalidateChassisSessions();
    return QVKYLSIM_OK;
}

int32_t SimulatedSystem::refuse(const std::string& reason)
{
    std::fprintf(stderr, "qvkylsim: topology refused: %s\n", reason.c_str());
    m_replay.reset();
    m_topologyError = reason;
    install(Topology{});
    m_hardwarePresent = false;
    invalidateChassisSessions();
    return QVKYLSIM_E_TOPOLOGY_REFUSED;
}

void SimulatedSystem::rememberWhatIsThere()
{
    // What the control interface added or renamed counts as much as what a topology gave.
    std::set<std::string> named;
    for (const LinkDevice& device : m_topology.devices)
        if (const std::string* name = device.name())
            if (named.insert(*name).second) m_deviceHandleByName[*name] = device.handle;
    for (const CabledPcieCard& card : m_topology.cards)
        m_cardIdByLocation[locationOf(card)] = *card.id;
}

void SimulatedSystem::install(Topology next)
{
    // Devices keep their handles by name, bridges by slot path and cards by location, over every
    // load of the process: a topology refused in between (a file saved half-written) loses
    // nothing. A name given twice keeps its handle for its first device only.
    rememberWhatIsThere();
    // The cards keep the firmware that updates in earlier processes gave them.
    if (m_firmwareState) m_firmwareState->applyTo(next.cards);
    // Handles the topology names (those a capture recorded) are taken as they are; the others
    // differ from them.
    std::set<uint32_t> named;
    for (const LinkDevice& device : next.devices)
        if (device.givenHandle) named.insert(*device.givenHandle);
    const auto freshDeviceHandle = [&] {
        while (named.count(m_nextDeviceHandle) > 0)
            ++m_nextDeviceHandle;
        return m_nextDeviceHandle++;
    };
    std::set<uint32_t> given = named;
    for (LinkDevice& device : next.devices) {
        device.handle = 0;
        const std::string* name = device.name();
        if (device.givenHandle) {
            device.handle = *device.givenHandle;
            m_namedDeviceHandles.insert(device.handle);
            if (name != nullptr) m_deviceHandleByName[*name] = device.handle;
            continue;
        }
        if (name != nullptr) {
            auto known = m_deviceHandleByName.find(*name);
            if (known == m_deviceHandleByName.end())
                known = m_deviceHandleByName.emplace(*name, freshDeviceHandle()).first;
            if (given.insert(known->second).second) device.handle = known->second;
        }
        if (device.handle == 0) device.handle = freshDeviceHandle();
    }

    std::set<uint32_t> namedBridges;
    for (const Bridge& bridge : next.bridges)
        if (bridge.givenHandle) namedBridges.insert(*bridge.givenHandle);
    for (Bridge& bridge : next.bridges) {
        if (bridge.givenHandle) {
            bridge.handle = *bridge.givenHandle;
            m_namedBridgeHandles.insert(bridge.handle);
            m_bridgeHandleByPath[bridge.path.text()] = bridge.handle;
            continue;
        }
        auto known = m_bridgeHandleByPath.find(bridge.path.text());
        if (known == m_bridgeHandleByPath.end()) {
            while (namedBridges.count(m_nextBridgeHandle) > 0)
                ++m_nextBridgeHandle;
            known = m_bridgeHandleByPath.emplace(bridge.path.text(), m_nextBridgeHandle++).first;
        }
        bridge.handle = known->second;
    }

    // Cards without an identifier of their own take the one last used at their location, when no
    // other card has it, or the lowest free one.
    std::set<uint16_t> taken;
    for (const CabledPcieCard& card : next.cards)
        if (card.id) taken.insert(*card.id);
    for (CabledPcieCard& card : next.cards) {
        const auto known = m_cardIdByLocation.find(locationOf(card));
        if (!card.id && known != m_cardIdByLocation.end() && taken.insert(known->second).second)
            card.id = known->second;
    }
    uint16_t candidate = 1;
    for (CabledPcieCard& card : next.cards) {
        if (!card.id) {
            while (taken.count(candidate) > 0)
                ++candidate;
            card.id = candidate;
            taken.insert(candidate);
        }
        m_cardIdByLocation[locationOf(card)] = *card.id;
    }

    m_topology = std::move(next);
    injectTopologyFailures();

    // Opens of what is gone are gone with it.
    for (auto& [session, opens] : m_cabledSessions.all())
        std::erase_if(opens,
                      [&](const auto& open) { return m_topology.findCard(open.first) == nullptr; });
    for (auto& [session, opens] : m_bridgeSessions.all())
        std::erase_if(
            opens, [&](const auto& open) { return m_topology.findBridge(open.first) == nullptr; });
}

void SimulatedSystem::injectTopologyFailures()
{
    // The failures of the topology before go with it.
    for (const DriverFunction function : m_failingFunctions)
        m_calls.clearStatus(function);
    m_failingFunctions.clear();
    for (const TopologyFailure& failure : m_topology.failures) {
        m_calls.injectStatusWhere(
            failure.function, failure.match,
            Injection{failure.status, failure.skip, failure.always, failure.keepResult});
        m_failingFunctions.insert(failure.function);
    }
}

void SimulatedSystem::reset()
{
    m_calls.reset();
    m_recentCalls.clear();
    // Held calls go on, into the fresh system.
    m_holds.reset();
    m_firmwareLog.clear();
    m_breaches.clear();
    ++m_resetEpoch;
    m_linkSessions.clear();
    m_bridgeSessions.clear();
    m_cabledSessions.clear();
    m_chassisHandles.forgetAll();
    loadDefaultTopology();
    m_signal.notify_all();
}

uint16_t SimulatedSystem::newCardId()
{
    uint16_t candidate = 1;
    while (m_topology.findCard(candidate) != nullptr)
        ++candidate;
    return candidate;
}

void SimulatedSystem::keepFirmwareVersion(const CabledPcieCard& card) const
{
    if (m_firmwareState) m_firmwareState->keep(card);
}

uint32_t SimulatedSystem::invalidateChassisSessions()
{
    const uint32_t count = m_chassisHandles.invalidateSessions();
    m_signal.notify_all();
    return count;
}

} // namespace qvsim
