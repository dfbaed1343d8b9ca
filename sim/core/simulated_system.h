// The one simulated KYL system of the process, shared by the four driver libraries and the
// control interface. All its state sits behind one lock; every function here except instance(),
// lock() and signal() expects the caller to hold it.
#pragma once

#include "call_behaviour.h"
#include "call_holds.h"
#include "calls_in_flight.h"
#include "chassis_handles.h"
#include "contract_breaches.h"
#include "firmware_log.h"
#include "firmware_state_file.h"
#include "recent_calls.h"
#include "replay_check.h"
#include "session_table.h"
#include "topology.h"
#include "topology_file.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qvsim {

class SimulatedSystem {
public:
    // Made on first use with the topology that QVKYL_SIM_TOPOLOGY names, or the default.
    static SimulatedSystem& instance();

    SimulatedSystem(const SimulatedSystem&) = delete;
    SimulatedSystem& operator=(const SimulatedSystem&) = delete;

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    // Notified whenever something a waiting thread may wait for happens: a call, a call held or
    // let go, an invalidation, a cancel, a reset.
    std::condition_variable& signal() noexcept { return m_signal; }

    // Reloads the watched topology file when it has changed (looking at most every 100 ms,
    // unless now is set); a reload is a chassis change.
    void lookAtTopologyFile(bool now = false);
    // Whether a topology file is watched now.
    bool watchesTopologyFile() const noexcept { return m_watch.has_value(); }

    // Each answers QVKYLSIM_OK, or QVKYLSIM_E_TOPOLOGY_REFUSED after printing the reason once to
    // standard error, keeping it and emptying the system. Every load is a chassis change.
    int32_t loadTopologyFile(const std::string& path);
    int32_t loadTopologyText(std::string_view text);
    int32_t loadDefaultTopology();

    // A fresh start with the default topology: see qvkylsim_reset.
    void reset();

    // Empty unless the last topology was refused.
    const std::string& topologyError() const noexcept { return m_topologyError; }
    // False while a refused topology leaves the system without hardware.
    bool hardwarePresent() const noexcept { return m_hardwarePresent; }

    Topology& topology() noexcept { return m_topology; }
    CallBehaviour& calls() noexcept { return m_calls; }
    CallHolds& holds() noexcept { return m_holds; }
    RecentCalls& recentCalls() noexcept { return m_recentCalls; }
    SessionTable<NoSessionState>& linkSessions() noexcept { return m_linkSessions; }
    SessionTable<OpenCounts<uint32_t>>& bridgeSessions() noexcept { return m_bridgeSessions; }
    SessionTable<OpenCounts<uint16_t>>& cabledSessions() noexcept { return m_cabledSessions; }
    ChassisHandles& chassisHandles() noexcept { return m_chassisHandles; }
    FirmwareLog& firmwareLog() noexcept { return m_firmwareLog; }
    CallsInFlight& callsInFlight() noexcept { return m_callsInFlight; }
    ContractBreaches& breaches() noexcept { return m_breaches; }

    // Whether a device handle, bridge handle or card identifier was ever given to anybody (through
    // a driver call, a topology or the control interface): a call naming one that never was
    // breaks the contract.
    // A handle a topology named (one a capture recorded) counts as given out too.
    bool issuedDeviceHandle(uint32_t handle) const noexcept
    {
        return (handle >= kFirstDeviceHandle && handle < m_nextDeviceHandle) ||
               m_namedDeviceHandles.count(handle) > 0;
    }
    bool issuedBridgeHandle(uint32_t handle) const noexcept
    {
        return (handle >= kFirstBridgeHandle && handle < m_nextBridgeHandle) ||
               m_namedBridgeHandles.count(handle) > 0;
    }

    // Changes at every reset, so that a waiting call can tell it must give up.
    uint64_t resetEpoch() const noexcept { return m_resetEpoch; }

    uint32_t newDeviceHandle() noexcept { return m_nextDeviceHandle++; }
    // An identifier no card has; there is always one, since a topology holds at most kMaxCards.
    uint16_t newCardId();

    // Keeps the card's firmware version for later processes, when QVKYL_SIM_FIRMWARE_STATE names a
    // file to keep it in.
    void keepFirmwareVersion(const CabledPcieCard& card) const;

    // Marks every open chassis session invalidated and wakes their waits.
    uint32_t invalidateChassisSessions();

    // While the system replays a capture: notes a call the capture does not answer.
    void noteReplayedCall(DriverFunction function, const CallArguments& arguments)
    {
        if (m_replay) m_replay->note(function, arguments);
    }
    // The calls of the replay the capture did not answer since the counts were last reset.
    uint64_t unansweredCalls() const noexcept { return m_replay ? m_replay->unanswered() : 0; }
    void resetUnansweredCalls() noexcept
    {
        if (m_replay) m_replay->resetCount();
    }

private:
    SimulatedSystem();

    int32_t loadText(std::string_view text, const std::string& source);
    // A capture in place of a topology (capture_loading.cpp).
    int32_t loadCapture(std::string_view text, const std::string& source);
    // Makes the topology's failures the aimed injections of their functions.
    void injectTopologyFailures();
    int32_t loadWatchedFile();
    int32_t refuse(const std::string& reason);
    // Takes the new topology in, keeping the handles and identifiers of what stays.
    void install(Topology next);
    // Notes the handles and identifiers of the topology held now, for the loads to come.
    void rememberWhatIsThere();

    std::mutex m_mutex;
    std::condition_variable m_signal;

    Topology m_topology;
    bool m_hardwarePresent = true;
    std::string m_topologyError;
    std::optional<TopologyFileWatch> m_watch;
    std::string m_watchedName; // the file's name as it was given
    std::optional<FirmwareStateFile> m_firmwareState;

    std::optional<ReplayCheck> m_replay;
    std::set<DriverFunction> m_failingFunctions; // those the topology's failures were injected into

    CallBehaviour m_calls;
    CallHolds m_holds;
    RecentCalls m_recentCalls;
    SessionTable<NoSessionState> m_linkSessions{0x4C4D0001};
    SessionTable<OpenCounts<uint32_t>> m_bridgeSessions{0x50420001};
    SessionTable<OpenCounts<uint16_t>> m_cabledSessions{0x43500001};
    ChassisHandles m_chassisHandles;
    FirmwareLog m_firmwareLog;
    CallsInFlight m_callsInFlight;
    ContractBreaches m_breaches;
    uint64_t m_resetEpoch = 0;

    static constexpr uint32_t kFirstDeviceHandle = 0x4B590001;
    static constexpr uint32_t kFirstBridgeHandle = 0x42520001;
    uint32_t m_nextDeviceHandle = kFirstDeviceHandle;
    std::set<uint32_t> m_namedDeviceHandles; // handles the topologies named
    std::set<uint32_t> m_namedBridgeHandles;
    uint32_t m_nextBridgeHandle = kFirstBridgeHandle;
    // What each name, slot path and location was given, for the loads to come.
    std::map<std::string, uint32_t> m_deviceHandleByName;
    std::map<std::string, uint32_t> m_bridgeHandleByPath;
    std::map<uint32_t, uint16_t> m_cardIdByLocation;
};

} // namespace qvsim
