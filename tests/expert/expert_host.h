// What the end-to-end tests share: the shipped library loaded from beside the test program, the
// way a host loads it, the adapter its export hands out, and the simulated system behind it.
// Tests reach the expert only through the export and the host interfaces; the simulated system
// they arrange and read through its control interface.
#pragma once

#include "confixcpp/cache/cache_test_support.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/expert_adapter_test_support.h"
#include "deps/testing/simulated_system_fixture.h"
#include "expert_library.h"
#include "qvkylsim/control.h"
#include "qvplat/quarks/module.h"
#include "qvplat/quarks/process_threads.h"
#include "source/testing/expert_leftovers.h"

#include <watchdog.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using adaptertest::Faces;
using cachetest::RecordingSink;
using cachetest::Wide;

using experttest::expertThreads;

// Items of the built-in topology.
inline const OLECHAR* const kKx16 = OLESTR("KX16-0");
inline const OLECHAR* const kHostCard = OLESTR("HostCard-1");
inline const OLECHAR* const kSwitchbox = OLESTR("Switchbox-0");
inline const OLECHAR* const kSystemController = OLESTR("SystemController-0");
inline const std::vector<Wide> kDefaultItems = {kHostCard, kKx16, kSwitchbox, kSystemController};

// A new adapter from the export, with the one reference the host receives.
inline CQVComPtr<IcxSysExpert> newExpert()
{
    const cxCreateExpertFunction create = ExpertLibrary::instance().create();
    EXPECT_NE(create, nullptr) << ExpertLibrary::instance().failure();
    if (create == nullptr) return {};
    IcxSysExpert* made = nullptr;
    EXPECT_EQ(create(&made), S_OK);
    return CQVComPtr<IcxSysExpert>::Adopt(made);
}

// The names an enumerator lists from its position on; releases it.
inline std::vector<Wide> takeNames(IcxSysEnumStringList* names)
{
    if (names == nullptr) return {};
    std::vector<Wide> read = cachetest::readAll(names);
    names->Release();
    return read;
}

// A text property of a bag, or "?" when it has none.
inline std::string textOf(IcxSysPropertyBag* bag, uint32_t tag)
{
    BSTR text = nullptr;
    if (bag == nullptr || bag->GetString(tag, &text) != S_OK) return "?";
    const Wide units = adaptertest::takeText(text);
    return std::string(units.begin(), units.end());
}

// The adapter as a host holds it, and what the expert leaves behind.
class ExpertHostTest : public driver_test::SimulatedSystemTest {
protected:
    void SetUp() override
    {
        SimulatedSystemTest::SetUp();
        ASSERT_NE(ExpertLibrary::instance().create(), nullptr)
            << ExpertLibrary::instance().failure();
        ASSERT_GT(quarks::countProcessThreads(), 0u);
        ASSERT_EQ(expertThreads(), 0u);
    }

    // The faces of a new adapter, initialised (after SetUp: the simulated system's reset forgets
    // every session).
    static Faces initializedExpert()
    {
        Faces faces(newExpert());
        EXPECT_EQ(faces.expert->Initialize(), S_OK);
        return faces;
    }

    static void expectThreads(std::size_t count) { experttest::expectExpertThreads(count); }
    static void expectNothingLeft() { experttest::expectNothingLeft(); }

    // Waits until function has been called count times (the simulated system counts a call as it
    // begins).
    static void waitForCalls(const char* function, uint64_t count)
    {
        ASSERT_EQ(qvkylsim_waitForCallCount(function, count, driver_test::kDeadlineMs), QVKYLSIM_OK)
            << function << " " << count;
    }

    static std::vector<Wide> itemNames(IcxSysExpert* expert)
    {
        IcxSysEnumStringList* names = nullptr;
        EXPECT_EQ(expert->EnumItemNames(&names, 0), S_OK);
        return takeNames(names);
    }

    static CQVComPtr<IcxSysPropertyBag> bagOf(IcxSysExpert* expert, const OLECHAR* name)
    {
        CQVComPtr<IcxSysPropertyBag> bag;
        EXPECT_EQ(expert->GetItemPropertyBag(name, bag.Put()), S_OK);
        return bag;
    }
};

// An ExpertHostTest whose adapter the fixture holds. The host lets it go before the simulated
// system is checked for broken calls and reset, so that the expert's last calls (closing its
// sessions) are seen on the system it used.
class ExpertFacesTest : public ExpertHostTest {
protected:
    void TearDown() override
    {
        qvtest::finishesWithin([&] { m_faces.release(); }, "the final Release");
        ExpertHostTest::TearDown();
    }

    Faces m_faces{newExpert()};
};

} // namespace e2e
