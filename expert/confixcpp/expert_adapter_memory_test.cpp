// Running out of memory in every operation of the adapter that allocates: each refusal answers
// E_OUTOFMEMORY, hands nothing out and leaves no object behind, and the run that is let through
// answers as usual.
#include "confixcpp/expert_adapter.h"

#include "confixcpp/create_expert_adapter.h"
#include "expert_adapter_test_support.h"

#include <failing_allocator.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace adaptertest {
namespace {

// The fixture lets a test refuse an operation's allocations one run at a time. A test hands
// expectAllOrNothing a call and, where the call hands something out, a cleanUp; the two share the
// out variable through their captures. After each refused run the fixture compares a fresh count
// of live objects with the one taken before the first run, so a leak shows in the run that caused
// it. Conditions beyond the plain result, such as an out pointer that must be null, are folded
// into the call, which then answers E_UNEXPECTED.
class AdapterMemoryTest : public ScriptedAdapterTest {
protected:
    void SetUp() override
    {
        ScriptedAdapterTest::SetUp();
        // Three items give GetAllItemPropertyBags three bags to build, which is where the 3 in the
        // receiver test comes from.
        m_script.items = {"Slot2", "Slot10", "PXI1"};
        // 0x30 is missing on purpose: asking for 0x10 and 0x30 below finds one of two, so the
        // successful run answers S_FALSE.
        m_script.itemTags = {0x10, 0x20};
    }

    // Everything an operation might leave behind, counted.
    struct Objects {
        // The initialisers read the counters while an Objects is being built, so making one takes
        // the snapshot. Only experts needs the fixture's script and is filled in by objects().
        long adapters = Adapter::LiveCount();
        long bags = liveBags();
        long nameLists = liveNameLists();
        int experts = 0;
        friend bool operator==(const Objects&, const Objects&) = default;
    };
    Objects objects() const
    {
        Objects now;
        // Experts alive now: after a replacing Initialize made is 2 and gone is 1, which leaves 1
        // as before.
        now.experts = m_script.made - m_script.gone;
        return now;
    }

    // Runs call with 0, 1, 2 ... allocations allowed until it runs without a refusal. A refused run
    // answers E_OUTOFMEMORY and leaves the objects as they were (cleanUp, run after each call,
    // drops what a successful run handed out); the last run answers success.
    void expectAllOrNothing(const char* name, const std::function<HRESULT()>& call,
                            HRESULT success = S_OK, const std::function<void()>& cleanUp = {})
    {
        // Taken once, ahead of all runs, so whatever a refused run leaks also fails the runs after
        // it.
        const Objects before = objects();
        HRESULT result = S_OK;
        const long runs =
            qvtest::forEachAllocationFailure([&] { result = call(); },
                                             [&](bool refused) {
                                                 if (refused) {
                                                     EXPECT_EQ(result, E_OUTOFMEMORY) << name;
                                                     // Compared before cleanUp runs; otherwise cleanUp
                                                     // could release an object that a refused run wrongly
                                                     // handed out and hide it.
                                                     EXPECT_TRUE(objects() == before) << name;
                                                 } else {
                                                     EXPECT_EQ(result, success) << name;
                                                 }
                                                 // Called after refused runs too, so a cleanUp has to
                                                 // cope with an out variable that holds nothing.
                                                 if (cleanUp) cleanUp();
                                             });
        // A call that allocates nothing would succeed in the first run, with no allocation
        // allowed, and the checks for refusals would never have run.
        EXPECT_GT(runs, 1) << name << ": some allocation was refused";
    }
};

TEST_F(AdapterMemoryTest, TheExportsBodyMakesTheAdapterOrNothing)
{
    IcxSysExpert* made = nullptr;
    expectAllOrNothing(
        "createExpertAdapter",
        [&] {
            // Starting from a marker that is not null shows whether a refused call really cleared
            // the out pointer or just left it alone.
            made = untouched<IcxSysExpert>();
            const HRESULT result = confixcpp::createExpertAdapter<ScriptedExpert>(&made);
            if (FAILED(result) && made != nullptr) return E_UNEXPECTED; // out must be null
            return result;
        },
        S_OK,
        [&] {
            // Neither null nor the marker is an object, so Release is called only on an adapter
            // that was really made.
            if (made != nullptr && made != untouched<IcxSysExpert>()) made->Release();
            made = nullptr;
        });
}

TEST_F(AdapterMemoryTest, IdentityTextsAreHandedOutWholeOrNotAtAll)
{
    using TextCall = HRESULT (STDMETHODCALLTYPE IcxSysExpert::*)(BSTR*);
    // The three operations share one signature, so a pointer to member lets a single loop drive
    // them all.
    const std::pair<const char*, TextCall> calls[] = {
        {"GetDisplayName", &IcxSysExpert::GetDisplayName},
        {"GetVersion", &IcxSysExpert::GetVersion},
        {"GetId", &IcxSysExpert::GetId}};
    for (const auto& [name, textCall] : calls) {
        BSTR text = nullptr;
        expectAllOrNothing(
            name,
            [&] {
                text = nullptr;
                return (m_faces.expert.Get()->*textCall)(&text);
            },
            S_OK,
            [&] {
                // SysFreeString accepts null, so this also works after a refused run that left
                // text null.
                SysFreeString(text);
                text = nullptr;
            });
    }
}

TEST_F(AdapterMemoryTest, InitializeBuildsANewExpertOrKeepsTheOldOne)
{
    // No cleanUp is needed: the adapter owns the new expert, and the run let through destroys the
    // one it replaces, which keeps the number alive at 1.
    expectAllOrNothing("Initialize", [&] { return m_faces.expert->Initialize(); });
    EXPECT_EQ(m_script.made - m_script.gone, 1);
}

TEST_F(AdapterMemoryTest, ItemQueriesHandOutTheirResultOrNothing)
{
    IcxSysEnumStringList* names = nullptr;
    expectAllOrNothing(
        "EnumItemNames",
        [&] {
            names = nullptr;
            return m_faces.expert->EnumItemNames(&names, 0);
        },
        S_OK,
        [&] {
            if (names != nullptr) names->Release();
        });

    IcxSysPropertyBag* bag = nullptr;
    // Setting bag back to null here also prepares the next run, because the calls below do not
    // reset it themselves.
    const auto dropBag = [&] {
        if (bag != nullptr) bag->Release();
        bag = nullptr;
    };
    expectAllOrNothing(
        "GetItemPropertyBag", [&] { return m_faces.expert->GetItemPropertyBag(kSlot, &bag); }, S_OK,
        dropBag);
    const uint32_t tags[] = {0x10, 0x30};
    expectAllOrNothing(
        "GetItemAttributes",
        [&] { return m_faces.expert->GetItemAttributes(kSlot, 2, tags, FALSE, &bag); }, S_FALSE,
        dropBag);
}

TEST_F(AdapterMemoryTest, NoBagReachesTheReceiverUnlessAllOfThemAreThere)
{
    RecordingReceiver receiver;
    std::size_t handedOut = 0;
    expectAllOrNothing("GetAllItemPropertyBags", [&] {
        const HRESULT result = m_faces.expert->GetAllItemPropertyBags(&receiver);
        // The receiver gathers names over all runs, so the difference from the last total is what
        // this run delivered.
        const std::size_t received = receiver.names().size() - handedOut;
        handedOut = receiver.names().size();
        // A bag delivered by a refused run becomes an answer other than E_OUTOFMEMORY, which
        // expectAllOrNothing reports.
        if (FAILED(result) && received != 0) return E_UNEXPECTED;
        return result;
    });
    EXPECT_EQ(handedOut, 3u) << "only the run let through reached the receiver";
}

TEST_F(AdapterMemoryTest, DiagnosticAndFirmwareTextsAreHandedOutWholeOrNotAtAll)
{
    BSTR text = nullptr;
    const auto dropText = [&] {
        SysFreeString(text);
        text = nullptr;
    };
    // The fallback to the plain diagnostic too; the code is thrown without a site, so that it
    // allocates nothing of its own.
    m_script.raise = [](const Call& call) {
        // Argument 1 is the flag as text. Flag 1 is refused here and the retry with 0 passes, so
        // the fallback ends in CX_S_DIAG_FLAG_IGNORED.
        if (call.operation == "runDiagnostic" && call.arguments.at(1) != "0")
            confixcpp::throwResult(CX_E_DIAG_UNSUPPORTED);
    };
    expectAllOrNothing(
        "RunDiagnostic", [&] { return m_faces.diagnostic->RunDiagnostic(kSlot, 0, &text); }, S_OK,
        dropText);
    expectAllOrNothing(
        "RunDiagnostic falling back",
        [&] { return m_faces.diagnostic->RunDiagnostic(kSlot, 1, &text); }, CX_S_DIAG_FLAG_IGNORED,
        dropText);
    m_script.raise = nullptr;
    expectAllOrNothing(
        "GetDiagnosticReport",
        [&] { return m_faces.diagnostic->GetDiagnosticReport(kSlot, &text); }, S_OK, dropText);
    expectAllOrNothing(
        "BeginFirmwareUpdate",
        [&] { return m_faces.firmware->BeginFirmwareUpdate(kSlot, TRUE, 1, &text); }, S_OK,
        dropText);
    uint32_t state = 0;
    uint32_t percent = 0;
    expectAllOrNothing(
        "GetFirmwareUpdateStatus",
        [&] { return m_faces.firmware->GetFirmwareUpdateStatus(kSlot, &state, &percent, &text); },
        S_OK, dropText);
}

TEST_F(AdapterMemoryTest, TheFirmwareImageIsReleasedWhateverRunsOut)
{
    TestImage image;
    expectAllOrNothing("UpdateFirmware", [&] {
        const HRESULT result =
            m_faces.firmware->UpdateFirmware(kSlot, OLESTR("tok"), FALSE, OLESTR("pkg"), &image);
        // One reference is the test's own. A second one after the call means that the adapter kept
        // the image, and the changed result fails the run.
        return image.references() == 1 ? result : E_UNEXPECTED;
    });
    expectAllOrNothing("UpdateFirmware2", [&] {
        return m_faces.firmware->UpdateFirmware2(kSlot, OLESTR("tok"), FALSE, OLESTR("pkg"));
    });
    expectAllOrNothing("FirmwareCommand",
                       [&] { return m_faces.firmware->FirmwareCommand(kSlot, OLESTR("reset")); });
    expectAllOrNothing("StartDiagnostic",
                       [&] { return m_faces.diagnostic->StartDiagnostic(kSlot, 1); });
}

} // namespace
} // namespace adaptertest
