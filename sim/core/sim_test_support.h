// What the tests of the simulated system share: a fixture that starts every test from a fresh
// system, sessions of the four libraries that close themselves, a status record whose reallocate
// callback counts its calls and checks what it is asked for (test_status.h), and calls on threads
// of their own that a hold may stop.
#pragma once

#include "contract_breach_checks.h"
#include "test_status.h"

#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "qvkylsim/control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace qvsim::test {

// The built-in topology's PCIe-KX16 card: where the cabled-PCIe driver serves it, and its
// identifier there.
struct PciLocation {
    uint8_t bus;
    uint8_t device;
    uint8_t function;
};
constexpr PciLocation kKx16Location{0x03, 0x0B, 0x02};
constexpr uint16_t kKx16CardId = 42;

// A fresh system for every test. A test that breaks the driver contract on purpose takes the
// breaches it expects (expectContractBreaches); any other fails it.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvkylsim_echoContractBreaches(0);
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    }
    void TearDown() override
    {
        expectNoContractBreaches();
        qvkylsim_reset();
    }
};

class LinkSession {
public:
    LinkSession() { EXPECT_GE(kylManager_initialize(0, &m_session), 0); }
    ~LinkSession() { kylManager_finalize(m_session); }
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;
    uint32_t operator*() const { return m_session; }

private:
    uint32_t m_session = 0;
};

class BridgeSession {
public:
    BridgeSession() { EXPECT_EQ(QvPciBrd_OpenSession(0, &m_session), 0); }
    ~BridgeSession() { QvPciBrd_CloseSession(m_session); }
    BridgeSession(const BridgeSession&) = delete;
    BridgeSession& operator=(const BridgeSession&) = delete;
    uint32_t operator*() const { return m_session; }

private:
    uint32_t m_session = 0;
};

class CabledSession {
public:
    CabledSession() { EXPECT_EQ(CabledPcie_OpenSession(&m_session), 0); }
    ~CabledSession() { CabledPcie_CloseSession(m_session); }
    CabledSession(const CabledSession&) = delete;
    CabledSession& operator=(const CabledSession&) = delete;
    uint32_t operator*() const { return m_session; }

private:
    uint32_t m_session = 0;
};

inline uint64_t callCount(const char* function)
{
    uint64_t count = 0;
    EXPECT_EQ(qvkylsim_getCallCount(function, &count), QVKYLSIM_OK) << function;
    return count;
}

inline std::string topologyError()
{
    std::string text(qvkylsim_getTopologyError(nullptr, 0), '\0');
    qvkylsim_getTopologyError(text.data(), text.size() + 1);
    return text;
}

inline QvKylSimOpenCounts openCounts()
{
    QvKylSimOpenCounts counts{};
    EXPECT_EQ(qvkylsim_getOpenCounts(&counts), QVKYLSIM_OK);
    return counts;
}

// Handles of all link-manager devices, through the size-query protocol.
inline std::vector<uint32_t> deviceHandles(uint32_t session)
{
    uint64_t count = 0;
    EXPECT_EQ(kylManager_getDeviceHandles(session, nullptr, &count), 0);
    std::vector<uint32_t> handles(count);
    EXPECT_EQ(kylManager_getDeviceHandles(session, handles.data(), &count), 0);
    handles.resize(count);
    return handles;
}

inline std::string deviceText(uint32_t session, uint32_t device, uint32_t attribute)
{
    char text[qvkylmgr_api::kKylTextBufferSize] = {};
    EXPECT_EQ(kylManager_getDeviceAttributeUTF8(session, device, attribute, text), 0);
    return std::string(text, std::find(text, text + sizeof text, '\0'));
}

inline int32_t deviceNumber(uint32_t session, uint32_t device, uint32_t attribute)
{
    int32_t value = 0;
    EXPECT_EQ(kylManager_getDeviceAttributeI32(session, device, attribute, &value), 0);
    return value;
}

inline uint32_t deviceNamed(const char* name)
{
    uint32_t handle = 0;
    EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
    return handle;
}

// Long enough for any thread here to reach its call; a test waits this long only when it fails.
constexpr uint32_t kDeadlineMs = 60000;

inline uint32_t heldCalls(const char* function)
{
    uint32_t count = 0;
    EXPECT_EQ(qvkylsim_getHeldCallCount(function, &count), QVKYLSIM_OK) << function;
    return count;
}

inline QvKylSimArgumentMatch argumentEquals(uint32_t index, uint64_t value)
{
    QvKylSimArgumentMatch match{};
    match.mask = 1u << index;
    match.value[index] = value;
    return match;
}

// A driver call made on a thread of its own, as a call that may be held must be. Should the test
// end before the call has returned, the system is reset on the way out, which lets every held
// call go and ends every wait, so a failing test never hangs.
template <typename Result> class CallOnThread {
public:
    explicit CallOnThread(std::function<Result()> call)
        : m_result(std::async(std::launch::async, std::move(call)))
    {
    }
    CallOnThread(const CallOnThread&) = delete;
    CallOnThread& operator=(const CallOnThread&) = delete;
    ~CallOnThread()
    {
        if (m_result.valid() && !returned()) qvkylsim_reset();
    }

    // Whether the call has returned; a held call cannot have.
    bool returned() const
    {
        return m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // What the call answered, once it returned within the deadline; Result{} when it did not.
    Result result()
    {
        if (m_result.wait_for(std::chrono::milliseconds(kDeadlineMs)) !=
            std::future_status::ready) {
            ADD_FAILURE() << "the call did not return";
            return Result{};
        }
        return m_result.get();
    }

private:
    std::future<Result> m_result;
};

} // namespace qvsim::test
