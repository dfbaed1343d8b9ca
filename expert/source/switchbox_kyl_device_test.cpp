// The switchbox: its whole bag, and the chassis text it brings up to date after its build, each
// change reported once, also when writing it fails, and written only when it changed; the bags it
// hands out are copies that its later changes do not reach.
#include "source/switchbox_kyl_device.h"

#include "failing_allocator.h"
#include "source/kyl_attributes.h"
#include "source/testing/device_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace devicetest {
namespace {

constexpr const char* kChassisText = "Chassis 1: QV PXIe-C18, 18 slots";

class SwitchboxTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Switchbox-0 carries no 0x2006D00 attribute and gets its chassis text from the record of
        // chassis 1. Loose-1 names no chassis and has the text as an attribute of its own, which a
        // test can remove.
        start(topologyJson(
            {R"({"kind": 12, "name": "Switchbox-0", "chassis": 1, "slot": 2, "attributes": {
                   "0x2006C00": "QV PXIe-SB16", "0x1006800": 6, "0x1006900": 0,
                   "0x1006A00": 0, "0x2006500": "Upstream: x16", "0x2006600": "Downstream: 8",
                   "0x1006600": 1, "0x2006700": "MR00:01,00,00",
                   "0x2006800": "Upstream port"}})",
             R"({"kind": 12, "name": "Loose-1", "attributes": {"0x2006D00": "its own"}})"},
            std::string(R"("chassis": [{"number": 1, "text": ")") + kChassisText +
                R"(", "slots": 18}])"));
        m_switchbox = std::make_unique<cSwitchboxKylDevice>(
            linkManager(), deviceNamed("Switchbox-0"), m_installChecker);
    }

    static void setChassisText(const std::string& text)
    {
        // A failing ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(qvkylsim_setChassisText(1, text.c_str()), QVKYLSIM_OK);
    }

    // Counts each UTF-8 attribute read, whichever attribute it is for, so it equals the chassis
    // reads only when the counts were reset after the build.
    static uint64_t chassisReads() { return callsOf("kylManager_getDeviceAttributeUTF8"); }

    std::string chassisProperty() { return std::get<std::string>(property().value); }
    Property property() { return contentsOf(*m_switchbox).at(kPropChassisText); }

    std::unique_ptr<cSwitchboxKylDevice> m_switchbox;
};

TEST_F(SwitchboxTest, TheWholeBag)
{
    m_switchbox->BuildProperties();
    expectContents(contentsOf(*m_switchbox), with(with(commonProperties("Switchbox-0", 12),
                                                       hostCardProperties("QV PXIe-SB16", 6, 0, 0)),
                                                  {
                                                      {kPropSwitchboxTextA, text("Upstream: x16")},
                                                      {kPropSwitchboxTextB, text("Downstream: 8")},
                                                      {kPropChassisText, text(kChassisText)},
                                                      {kPropEntryCount, signedLong(1)},
                                                      {kPropEntrySlotPath, text("MR00:01,00,00")},
                                                      {kPropEntryText, text("Upstream port")},
                                                  }));
}

TEST_F(SwitchboxTest, OnlyTheChassisTextIsDeferred)
{
    // The mode depends on the tag alone, so the item is asked without having been built.
    EXPECT_EQ(m_switchbox->GetUpdateMode(kPropChassisText), confixcpp::kUpdateModeDeferred);
    for (const uint32_t tag : {kPropSwitchboxTextA, kPropSwitchboxTextB, kPropName, kPropPciBus})
        EXPECT_EQ(m_switchbox->GetUpdateMode(tag), confixcpp::kUpdateModeImmediate) << tag;
}

// A deferred update reads the chassis text once for each time the tag is listed.
TEST_F(SwitchboxTest, AnUpdateReadsTheChassisTextAsOftenAsItIsListed)
{
    struct Case {
        const char* what;
        const char* newText; // null: the text stays
        std::vector<uint32_t> tags;
        bool changed;
        uint64_t reads;
    };
    const Case kCases[] = {
        {"no tags", "ignored 1", {}, false, 0},
        {"other tags only", "ignored 2", {kPropVendor, kPropSwitchboxTextA}, false, 0},
        {"unchanged", nullptr, {kPropChassisText}, false, 1},
        {"changed", "Chassis 1: renamed", {kPropVendor, kPropChassisText}, true, 1},
        {"listed twice, changed before the first",
         "Chassis 1: twice",
         {kPropChassisText, kPropChassisText},
         true,
         2},
    };
    for (const Case& c : kCases) {
        // A new item for each case starts with an empty cache and an unbuilt bag, so nothing the
        // case before it wrote counts.
        m_switchbox = std::make_unique<cSwitchboxKylDevice>(
            linkManager(), deviceNamed("Switchbox-0"), m_installChecker);
        // The simulation keeps the last case's text, so it is put back before the build reads it;
        // otherwise the case after "ignored 1" would build with that.
        setChassisText(kChassisText);
        m_switchbox->BuildProperties();
        // Changed only after the build, so that the cache holds the old text and the update alone
        // can find the new one.
        if (c.newText != nullptr) setChassisText(c.newText);
        qvkylsim_resetCallCounts();
        // For the tag listed twice, the first read differs from the cache and sets the answer, and
        // the second equals it and leaves the answer true: two reads, one change.
        EXPECT_EQ(m_switchbox->UpdateAttributes(c.tags), c.changed) << c.what;
        EXPECT_EQ(chassisReads(), c.reads) << c.what;
        // The property is written at each read, changed or not, so without a read it keeps the
        // build's text even though the chassis has a new one.
        const bool written = c.reads != 0;
        EXPECT_EQ(chassisProperty(), written && c.newText != nullptr ? c.newText : kChassisText)
            << c.what;
    }
}

TEST_F(SwitchboxTest, EachChassisChangeIsReportedOnce)
{
    m_switchbox->BuildProperties();
    EXPECT_FALSE(m_switchbox->HasChassisChanged()) << "nothing changed since the build";
    setChassisText("Chassis 1: renamed");
    EXPECT_TRUE(m_switchbox->HasChassisChanged());
    EXPECT_EQ(chassisProperty(), "Chassis 1: renamed");
    EXPECT_FALSE(m_switchbox->HasChassisChanged());
    // The text the update last wrote is the one the check compares with, and back.
    setChassisText(kChassisText);
    // Going back to the first text is a change too, because only the text read last is remembered.
    EXPECT_TRUE(m_switchbox->UpdateAttributes({kPropChassisText}));
    EXPECT_FALSE(m_switchbox->HasChassisChanged());
    EXPECT_FALSE(m_switchbox->UpdateAttributes({kPropChassisText}));
}

TEST_F(SwitchboxTest, ACheckBeforeAnyBuildSeesTheTextAsNew)
{
    // The cache is still empty, so the chassis text differs from it and is written; the check
    // builds nothing else, which leaves one property in the bag.
    EXPECT_TRUE(m_switchbox->HasChassisChanged());
    expectContents(contentsOf(*m_switchbox), {{kPropChassisText, text(kChassisText)}});
    EXPECT_FALSE(m_switchbox->HasChassisChanged());
}

// A check that finds the text it last read writes nothing, so however little memory is left it
// answers that nothing changed. The text is short enough to be read without memory of its own:
// only writing it again could ask for any.
TEST_F(SwitchboxTest, ACheckThatFindsTheTextUnchangedWritesNothing)
{
    setChassisText("Chassis 1, C18");
    m_switchbox->BuildProperties();
    // The simulated link manager's memory is its own.
    struct DriverMemoryPaused {
        DriverMemoryPaused()
        {
            EXPECT_EQ(qvkylsim_setDriverCallHooks(&qvtest::pauseAllocationFailure,
                                                  &qvtest::resumeAllocationFailure),
                      QVKYLSIM_OK);
        }
        ~DriverMemoryPaused()
        {
            EXPECT_EQ(qvkylsim_setDriverCallHooks(nullptr, nullptr), QVKYLSIM_OK);
        }
    } paused;
    bool changed = true;
    bool refused = false;
    {
        const qvtest::ScopedAllocationFailure noMemory(0);
        try {
            changed = m_switchbox->HasChassisChanged();
        } catch (...) {
        }
        refused = noMemory.failed();
    }
    EXPECT_FALSE(refused) << "the unchanged text was written again";
    EXPECT_FALSE(changed);
    EXPECT_EQ(chassisProperty(), "Chassis 1, C18");
}

// A bag handed out is a copy of the moment it was asked for: a change the item takes in later
// does not reach it, and what the host writes into it does not reach the item.
TEST_F(SwitchboxTest, ABagHandedOutIsACopyOfItsMoment)
{
    m_switchbox->BuildProperties();
    const CQVComPtr<IcxSysPropertyBag> handedOut = m_switchbox->GetPropertyBag();
    const BagContents asHandedOut = contentsOf(handedOut.Get());
    setChassisText("Chassis 1: renamed");
    ASSERT_TRUE(m_switchbox->HasChassisChanged());
    setChassisText("Chassis 1: renamed again");
    ASSERT_TRUE(m_switchbox->UpdateAttributes({kPropChassisText}));
    expectContents(contentsOf(handedOut.Get()), asHandedOut);

    ASSERT_EQ(handedOut->SetString(kPropVendor, OLESTR("the host's")), S_OK);
    ASSERT_EQ(handedOut->RemoveTag(kPropName), S_OK);
    expectContents(contentsOf(*m_switchbox),
                   with(asHandedOut, {{kPropChassisText, text("Chassis 1: renamed again")}}));
}

// A chassis text that is not reported reads "_", which differs from any text read before.
TEST_F(SwitchboxTest, AnUnavailableChassisTextIsAChange)
{
    cSwitchboxKylDevice loose(linkManager(), deviceNamed("Loose-1"), m_installChecker);
    loose.BuildProperties();
    EXPECT_EQ(contentsOf(loose).at(kPropChassisText), text("its own"));
    ASSERT_EQ(qvkylsim_removeDeviceAttribute(deviceNamed("Loose-1"), kKylAttrChassisText),
              QVKYLSIM_OK);
    EXPECT_TRUE(loose.HasChassisChanged());
    EXPECT_EQ(contentsOf(loose).at(kPropChassisText), text("_"));
    // The "_" was stored like any other text, so a text that stays unavailable is reported once.
    EXPECT_FALSE(loose.HasChassisChanged());
}

// Whatever step of a check or an update fails (the read or the write), the change it was about
// to report is reported by the next one, and the property ends up holding the new text.
TEST_F(SwitchboxTest, AChangeAFailureInterruptedIsReportedNextTime)
{
    struct Operation {
        const char* name;
        std::function<bool(cSwitchboxKylDevice&)> call;
    };
    const Operation kOperations[] = {
        {"HasChassisChanged", [](cSwitchboxKylDevice& s) { return s.HasChassisChanged(); }},
        {"UpdateAttributes",
         [](cSwitchboxKylDevice& s) { return s.UpdateAttributes({kPropChassisText}); }},
    };
    for (const Operation& operation : kOperations) {
        // In the second round the item is already built and this returns at once; the cache then
        // holds a text with a higher version than the 1 that nextText starts from again, so that
        // text is new too.
        m_switchbox->BuildProperties();
        // Each run has a new text to report; it is set outside the failing allocations.
        int version = 0;
        std::string latest;
        const auto nextText = [&] {
            latest = "Chassis 1, a text long enough to need memory, version " +
                     std::to_string(++version);
            setChassisText(latest);
        };
        nextText();
        bool first = false;
        bool failed = false;
        const long runs = qvtest::forEachAllocationFailure(
            [&] {
                failed = false;
                try {
                    // When this throws, first keeps the value of an earlier run, so it counts only
                    // together with failed.
                    first = operation.call(*m_switchbox);
                } catch (...) {
                    failed = true;
                }
            },
            [&](bool) {
                const bool second = operation.call(*m_switchbox);
                // Exactly one of the two calls must answer true. A run that failed needs true from
                // the second call, and a run that answered true needs false.
                EXPECT_NE(first && !failed, second)
                    << operation.name << ", version " << version << ": "
                    << (failed  ? "lost after a failure"
                        : first ? "reported twice"
                                : "missed");
                EXPECT_EQ(chassisProperty(), latest) << operation.name;
                nextText();
            });
        // A single run would mean that no allocation was refused and no failure was tried.
        EXPECT_GT(runs, 1) << operation.name;
    }
}

} // namespace
} // namespace devicetest
