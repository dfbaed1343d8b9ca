// The device list of the link-manager wrapper and the faces the expert reaches it through,
// against the simulated link manager.
#include "kyl_manager_wrapper_internal.h"

#include "test_library/incomplete_link_manager.h"

#include "deps/testing/allocation_run.h"
#include "deps/testing/driver_status_expectations.h"
#include "deps/testing/simulated_system_fixture.h"
#include "failing_allocator.h"
#include "qvdrivers/qvkylmgr.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0;
using driver_test::expectThrows;

namespace {

constexpr const char* kDeviceList = "kylManager_getDeviceHandles";
constexpr int32_t kBufferTooSmall = qvkylmgr_api::kKylManErrBufferTooSmall;
constexpr int32_t kInternal = qvkylmgr_api::kKylManErrInternal;

class DeviceListTest : public driver_test::SimulatedSystemTest {
protected:
    void SetUp() override
    {
        SimulatedSystemTest::SetUp();
        m_wrapper.initialize();
    }

    // The handles of the built-in topology's devices, in the link manager's order.
    static std::vector<uint32_t> builtInDevices()
    {
        std::vector<uint32_t> handles;
        for (const char* name : {"KX16-0", "HostCard-1", "Switchbox-0", "SystemController-0"}) {
            uint32_t handle = 0;
            EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
            handles.push_back(handle);
        }
        return handles;
    }

    cKylManagerWrapperInternal m_wrapper;
};

} // namespace

TEST_F(DeviceListTest, ListsEveryDeviceInTheLinkManagersOrder)
{
    std::vector<uint32_t> handles{1, 2, 3, 4, 5, 6};
    m_wrapper.getDeviceHandles(handles);
    EXPECT_EQ(handles, builtInDevices());

    uint32_t added = 0;
    ASSERT_EQ(qvkylsim_addDevice(12, "Switchbox-1", &added), QVKYLSIM_OK);
    m_wrapper.getDeviceHandles(handles);
    std::vector<uint32_t> expected = builtInDevices();
    expected.push_back(added);
    EXPECT_EQ(handles, expected);
}

TEST_F(DeviceListTest, NoDevicesIsAnEmptyList)
{
    ASSERT_EQ(qvkylsim_loadTopologyText("{}"), QVKYLSIM_OK);
    std::vector<uint32_t> handles{1, 2};
    m_wrapper.getDeviceHandles(handles);
    EXPECT_TRUE(handles.empty());
}

// What the library may do between or in the two calls, and what the caller then gets: the list,
// or the status thrown with the caller's vector left as it was.
TEST_F(DeviceListTest, TheFetchDecidesAndTheBufferBoundsWhatIsTaken)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t thrown; // 0: the built-in devices are listed
    };
    const Case cases[] = {
        {"the size query's answer does not count: a warning", [] { injectOnce(kDeviceList, 9); },
         0},
        {"the size query's answer does not count: a failure leaves the count at 0, and the "
         "fetch finds its room too small",
         [] { injectOnce(kDeviceList, kInternal); }, kBufferTooSmall},
        {"the fetch warns", [] { injectOnce(kDeviceList, 9, 1); }, 0},
        {"the fetch fails", [] { injectOnce(kDeviceList, kInternal, 1); }, kInternal},
        {"devices arrived between the two calls",
         [] { injectFaultOnce(kDeviceList, QVKYLSIM_FAULT_SIZE_GROWS, 2); }, kBufferTooSmall},
        {"the fetch claims more entries than it had room for",
         [] { injectFaultOnce(kDeviceList, QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 1000); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        std::vector<uint32_t> handles{42};
        if (c.thrown == 0) {
            m_wrapper.getDeviceHandles(handles);
            EXPECT_EQ(handles, builtInDevices());
        } else {
            expectThrows([&] { m_wrapper.getDeviceHandles(handles); }, c.thrown, "l_Status");
            EXPECT_EQ(handles, std::vector<uint32_t>{42});
        }
        ASSERT_EQ(qvkylsim_clearInjectedStatus(nullptr), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_clearFaults(nullptr), QVKYLSIM_OK);
    }
}

// The factory lists devices through one face and reads attributes through the other, which it
// reaches by a dynamic cast.
TEST_F(DeviceListTest, TheFactoryReachesTheAttributesFromTheDeviceList)
{
    iKylManagerWrapperInternal& list = m_wrapper;
    std::vector<uint32_t> handles;
    list.getDeviceHandles(handles);
    ASSERT_FALSE(handles.empty());

    auto* attributes = dynamic_cast<iKylManagerWrapper_ex*>(&list);
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes, static_cast<iKylManagerWrapper_ex*>(&m_wrapper));
    std::string text;
    attributes->getDeviceAttributeUTF8(handles.front(), 0x2006C00, text);
    EXPECT_EQ(text, "QV PCIe-KX16");
}

TEST_F(DeviceListTest, MissingDeviceListIsThrownWithItsName)
{
    // The base binds only the six entry points of the session and the attribute reads.
    {
        cKylManagerWrapper_ex attributesOnly(kLinkManagerWithoutDeviceList);
    }
    driver_test::expectMissingEntryPoint(
        driver_test::thrownStatus(
            [&] { cKylManagerWrapperInternal wrapper(kLinkManagerWithoutDeviceList); },
            qverr::qvplaterr_invalidParameter),
        kDeviceList);
}

// Whichever allocation fails, the operations either complete with the right answers or throw the
// failure: out of memory, or the link manager's own answer when the simulated library ran out
// (its internal error, or a room found too small after its size query failed). Afterwards the
// wrapper still works, and nothing leaks.
TEST_F(DeviceListTest, RunningOutOfMemoryIsThrown)
{
    const std::vector<uint32_t> devices = builtInDevices();
    driver_test::AllocationRun run;
    std::vector<uint32_t> handles;
    std::string name;
    std::string unavailable;
    name.reserve(64);
    unavailable.reserve(64);
    qvtest::forEachAllocationFailure(
        [&] {
            handles.clear();
            name.clear();
            unavailable.clear();
            run.run([&] {
                m_wrapper.getDeviceHandles(handles);
                m_wrapper.getDeviceAttributeUTF8(handles.at(0), 0x2006C00, name);
                m_wrapper.getDeviceAttributeUTF8(handles.at(0), 0x7654321, unavailable);
                m_wrapper.finalize();
                m_wrapper.initialize();
            });
        },
        [&](bool refused) {
            run.expectCompletedOrFailedWith(refused, {kInternal, kBufferTooSmall});
            if (run.completed()) {
                EXPECT_EQ(handles, devices);
                EXPECT_EQ(name, "QV PCIe-KX16");
                EXPECT_EQ(unavailable, "_");
            }
            // A failure between finalize and initialize leaves no session: a new one is opened.
            m_wrapper.finalize();
            m_wrapper.initialize();
            std::vector<uint32_t> listed;
            m_wrapper.getDeviceHandles(listed);
            EXPECT_EQ(listed, devices) << "the wrapper works on after the failure";
        });
}
