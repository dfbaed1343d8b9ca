// What the tests of the simulated system share: a fixture that starts every test from a fresh
// system, sessions of the four libraries that close themselves, and a status record whose
// reallocate callback counts its calls and checks what it is asked for (test_status.h).
#pragma once

#include "test_status.h"

#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "qvkylsim/control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvsim::test {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK); }
    void TearDown() override { qvkylsim_reset(); }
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

} // namespace qvsim::test
