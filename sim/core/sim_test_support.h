// What the tests of the simulated system share: a fixture that starts every test from a fresh
// system, sessions of the four libraries that close themselves, and a status record whose
// reallocate callback counts its calls and checks what it is asked for.
#pragma once

#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "qvkylsim/control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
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

// A status record owned by a test. Its callback allocates exactly what it is asked for, so a
// write past the requested size shows under AddressSanitizer, and it can refuse or pretend.
struct TestStatus {
    qverr::Status status{0, 0, &TestStatus::reallocate, nullptr};
    int reallocations = 0;
    bool refuse = false;        // answer false
    bool answerWithout = false; // answer true without growing

    TestStatus() = default;
    TestStatus(const TestStatus&) = delete;
    TestStatus& operator=(const TestStatus&) = delete;
    ~TestStatus() { std::free(status.text); }

    qverr::Status* record() { return &status; }
    std::string text() const { return status.text ? std::string(status.text) : std::string(); }

    // The buffer invariant: NUL-terminated text, zeros after it, 'J' in the last byte.
    bool keepsInvariant() const
    {
        if (status.text == nullptr) return status.capacity == 0;
        if (status.capacity < 2 || status.text[status.capacity - 1] != 'J') return false;
        const std::size_t length = std::strlen(status.text);
        if (length + 2 > status.capacity) return false;
        for (std::size_t i = length; i + 1 < status.capacity; ++i)
            if (status.text[i] != '\0') return false;
        return true;
    }

    static bool reallocate(qverr::Status* record, uint32_t capacity)
    {
        TestStatus& self = *reinterpret_cast<TestStatus*>(record);
        ++self.reallocations;
        if (self.refuse) return false;
        if (capacity == 0) {
            std::free(record->text);
            record->text = nullptr;
            record->capacity = 0;
            return true;
        }
        if (self.answerWithout || capacity <= record->capacity) return true;
        char* grown = static_cast<char*>(std::calloc(capacity, 1));
        if (grown == nullptr) return false;
        const char* old = record->text ? record->text : "{}";
        std::memcpy(grown, old, std::min<std::size_t>(std::strlen(old), capacity - 2));
        grown[capacity - 1] = 'J';
        std::free(record->text);
        record->text = grown;
        record->capacity = capacity;
        return true;
    }
};

static_assert(std::is_standard_layout_v<TestStatus>,
              "the callback finds the test's record from the status");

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
