// The export and the five faces of the shipped library over the built-in simulated system: the
// identity, the item queries, the operations the expert does not support, and what a host may
// pass that is wrong (null pointers, names that are empty, unknown, very long or not UTF-16).
#include "expert_host.h"

#include <failing_allocator.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace e2e;
using adaptertest::faceOf;
using adaptertest::RecordingReceiver;
using adaptertest::referencesOf;
using adaptertest::takeText;
using adaptertest::TestImage;
using adaptertest::untouched;

namespace {

// Drives the adapter through its COM interfaces and checks the HRESULT, the out pointers and the
// reference counts after each call. Tests on this fixture start with an initialised expert whose
// item cache no query has loaded yet, so a test that needs a full cache lists the item names
// first. Two tests use the plainer host fixture because they must act before Initialize, and one
// calls the export with no fixture at all. Out pointers often start as the untouched() marker,
// which tells a call that wrote null from one that wrote nothing.
class ExpertExportTest : public ExpertFacesTest {
protected:
    void SetUp() override
    {
        // The base goes first because its SetUp resets the simulated system, and that reset
        // forgets every session. An Initialize done earlier would lose the sessions it had opened.
        ExpertFacesTest::SetUp();
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
    }
};

// Names no item has: empty, unknown, very long, lone surrogates either way round.
const std::vector<Wide>& unknownNames()
{
    // None of these names contains a zero unit, so c_str() passes each one whole. The last is a
    // surrogate pair in the wrong order: 0xD83D then 0xDE00 would be one character, but swapped
    // they are two lone halves.
    static const std::vector<Wide> names = {
        Wide(),
        OLESTR("NoSuchItem"),
        Wide(100000, OLECHAR('x')),
        Wide{OLECHAR(0xD800)},
        Wide{u'K', OLECHAR(0xDC00), u'X'},
        Wide{OLECHAR(0xDE00), OLECHAR(0xD83D)},
    };
    return names;
}

} // namespace

TEST(ExpertExportSurfaceTest, TheExportAnswersENullPointerForNullAndCreatesNothing)
{
    const cxCreateExpertFunction create = ExpertLibrary::instance().create();
    ASSERT_NE(create, nullptr) << ExpertLibrary::instance().failure();
    EXPECT_EQ(create(nullptr), E_POINTER);

    // Starting from the marker rather than null shows that the export itself wrote the pointer,
    // which the two checks after the call then tell apart from null and from the marker.
    IcxSysExpert* made = untouched<IcxSysExpert>();
    ASSERT_EQ(create(&made), S_OK);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, untouched<IcxSysExpert>());
    // One reference, the host's.
    EXPECT_EQ(referencesOf(made), 1u);
    // Without Initialize there is no expert to forward to.
    IcxSysEnumStringList* names = nullptr;
    EXPECT_EQ(made->EnumItemNames(&names, 0), E_UNEXPECTED);
    // A count of 0 shows that the refused EnumItemNames left no extra reference behind, so an
    // adapter that was never initialised goes with the host's one Release.
    EXPECT_EQ(made->Release(), 0u);
}

TEST_F(ExpertExportTest, EveryFaceReachesTheOneObject)
{
    // COM identity means that asking any face for IUnknown gives the same address. The checks
    // start from different faces (expert, firmware, plug and play), so a face that answered for a
    // separate object would show up as a different pointer.
    IUnknown* const main = m_faces.expert.Get();
    const CQVComPtr<IcxSysExpertInfo> info = faceOf<IcxSysExpertInfo>(main);
    EXPECT_EQ(static_cast<void*>(info.Get()), static_cast<void*>(main));
    const CQVComPtr<IUnknown> unknown = faceOf<IUnknown>(m_faces.firmware.Get());
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(main));
    const CQVComPtr<IcxSysExpertFirmware> firmware =
        faceOf<IcxSysExpertFirmware>(m_faces.plugPlay.Get());
    EXPECT_EQ(firmware.Get(), m_faces.firmware.Get());

    // The marker makes the null check below meaningful: a refused QueryInterface has to clear the
    // out pointer, not just leave it alone.
    void* face = untouched<void>();
    EXPECT_EQ(main->QueryInterface(IID_IcxSysPropertyBag, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(main->QueryInterface(IID_IcxSysExpert, nullptr), E_POINTER);
}

TEST_F(ExpertExportTest, TheIdentityIsTheKylExperts)
{
    IcxSysExpert& expert = *m_faces.expert.Get();
    GUID classId{};
    EXPECT_EQ(expert.GetClassId(&classId), S_OK);
    EXPECT_EQ(classId, kKylExpertClassId);
    BSTR text = nullptr;
    // ASSERT rather than EXPECT, since text is reused from call to call and a failed call would
    // leave nothing valid for takeText to read.
    ASSERT_EQ(expert.GetDisplayName(&text), S_OK);
    EXPECT_EQ(takeText(text), Wide(OLESTR("QV-KYL")));
    ASSERT_EQ(expert.GetVersion(&text), S_OK);
    EXPECT_EQ(takeText(text), Wide(OLESTR("26.3")));
    ASSERT_EQ(expert.GetId(&text), S_OK);
    EXPECT_EQ(takeText(text), Wide(OLESTR("qv-kyl")));

    EXPECT_EQ(expert.GetClassId(nullptr), E_POINTER);
    EXPECT_EQ(expert.GetDisplayName(nullptr), E_POINTER);
    EXPECT_EQ(expert.GetVersion(nullptr), E_POINTER);
    EXPECT_EQ(expert.GetId(nullptr), E_POINTER);
}

TEST_F(ExpertExportTest, TheItemsAreTheLinkDevicesInNameOrderEachWithItsBag)
{
    // The comparison covers order as well as content: HostCard-1, KX16-0, Switchbox-0,
    // SystemController-0, where "Sw" sorts before "Sy".
    EXPECT_EQ(itemNames(m_faces.expert.Get()), kDefaultItems);
    for (const Wide& name : kDefaultItems) {
        const CQVComPtr<IcxSysPropertyBag> bag = bagOf(m_faces.expert.Get(), name.c_str());
        // Copying unit by unit into a narrow string works because the built-in names are plain
        // ASCII. A bag without the property reads as "?", so it fails the comparison instead of
        // crashing.
        EXPECT_EQ(textOf(bag.Get(), kPropName), std::string(name.begin(), name.end()));
        EXPECT_EQ(textOf(bag.Get(), kPropVendor), "Quorvix");
    }

    RecordingReceiver receiver;
    EXPECT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
    EXPECT_EQ(receiver.names().size(), kDefaultItems.size());
    // The adapter kept no reference on the receiver.
    EXPECT_EQ(receiver.references(), 1u);
}

TEST_F(ExpertExportTest, NullPointersAnswerENullPointerWhereverTheyArePassed)
{
    IcxSysExpert& expert = *m_faces.expert.Get();
    const uint32_t tag = kPropName;
    IcxSysPropertyBag* bag = nullptr;
    BSTR text = nullptr;
    uint32_t state = 0;
    TestImage image;
    EXPECT_EQ(expert.EnumItemNames(nullptr, 0), E_POINTER);
    EXPECT_EQ(expert.GetAllItemPropertyBags(nullptr), E_POINTER);
    EXPECT_EQ(expert.GetItemPropertyBag(nullptr, &bag), E_POINTER);
    EXPECT_EQ(expert.GetItemPropertyBag(kKx16, nullptr), E_POINTER);
    EXPECT_EQ(expert.GetItemAttributes(nullptr, 1, &tag, FALSE, &bag), E_POINTER);
    EXPECT_EQ(expert.GetItemAttributes(kKx16, 1, nullptr, FALSE, &bag), E_POINTER);
    EXPECT_EQ(expert.GetItemAttributes(kKx16, 1, &tag, FALSE, nullptr), E_POINTER);
    IcxSysExpertDiagnostic& diagnostic = *m_faces.diagnostic.Get();
    // StartDiagnostic and GetDiagnosticReport answer E_NOTIMPL for a real name, so E_POINTER here
    // shows that the null check comes before the answer that the operation is not supported. The
    // same holds for UpdateFirmware2 and FirmwareCommand below.
    EXPECT_EQ(diagnostic.StartDiagnostic(nullptr, 0), E_POINTER);
    EXPECT_EQ(diagnostic.RunDiagnostic(nullptr, 0, &text), E_POINTER);
    EXPECT_EQ(diagnostic.GetDiagnosticReport(nullptr, &text), E_POINTER);
    IcxSysExpertFirmware& firmware = *m_faces.firmware.Get();
    EXPECT_EQ(firmware.BeginFirmwareUpdate(nullptr, FALSE, 0, &text), E_POINTER);
    EXPECT_EQ(firmware.BeginFirmwareUpdate(kKx16, FALSE, 0, nullptr), E_POINTER);
    // The token "t" was never issued, yet the answer is about the pointer: null arguments are
    // refused before the token is judged.
    EXPECT_EQ(firmware.UpdateFirmware(kKx16, OLESTR("t"), FALSE, OLESTR(""), nullptr), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware(nullptr, OLESTR("t"), FALSE, OLESTR(""), &image), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware(kKx16, nullptr, FALSE, OLESTR(""), &image), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware(kKx16, OLESTR("t"), FALSE, nullptr, &image), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware2(nullptr, OLESTR("t"), FALSE, OLESTR("")), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware2(kKx16, nullptr, FALSE, OLESTR("")), E_POINTER);
    EXPECT_EQ(firmware.UpdateFirmware2(kKx16, OLESTR("t"), FALSE, nullptr), E_POINTER);
    EXPECT_EQ(firmware.FirmwareCommand(nullptr, OLESTR("")), E_POINTER);
    EXPECT_EQ(firmware.FirmwareCommand(kKx16, nullptr), E_POINTER);
    // Only the state pointer is required. Other tests pass null for the percent and the text and
    // still get an answer about the item.
    EXPECT_EQ(firmware.GetFirmwareUpdateStatus(kKx16, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(firmware.GetFirmwareUpdateStatus(nullptr, &state, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(bag, nullptr);
    // The image is back at its own single reference, so no refused update kept hold of it.
    EXPECT_EQ(image.references(), 1u);
}

TEST_F(ExpertExportTest, NamesNoItemHasAnswerItemNotExistEverywhere)
{
    // The cache is loaded first, so that every lookup below looks in a full cache.
    ASSERT_EQ(itemNames(m_faces.expert.Get()).size(), kDefaultItems.size());
    const uint32_t tag = kPropName;
    for (const Wide& name : unknownNames()) {
        // The length identifies the failing name, as some names cannot be printed. The lengths all
        // differ: 0, 10, 100000, 1, 3 and 2.
        SCOPED_TRACE(name.size());
        IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
        EXPECT_EQ(m_faces.expert->GetItemPropertyBag(name.c_str(), &bag), CX_E_ITEM_NOT_EXIST);
        EXPECT_EQ(bag, nullptr);
        bag = untouched<IcxSysPropertyBag>();
        EXPECT_EQ(m_faces.expert->GetItemAttributes(name.c_str(), 1, &tag, TRUE, &bag),
                  CX_E_ITEM_NOT_EXIST);
        EXPECT_EQ(bag, nullptr);
        BSTR text = nullptr;
        EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(name.c_str(), 0, &text), CX_E_ITEM_NOT_EXIST);
        EXPECT_EQ(m_faces.firmware->BeginFirmwareUpdate(name.c_str(), FALSE, 0, &text),
                  CX_E_ITEM_NOT_EXIST);
        uint32_t state = 7;
        EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(name.c_str(), &state, nullptr, &text),
                  CX_E_ITEM_NOT_EXIST);
        EXPECT_EQ(text, nullptr);
    }
}

TEST_F(ExpertExportTest, LookupsByNameDoNotLoadTheCache)
{
    // Before any query has loaded the cache, a device that exists is not found by the operations
    // that look an item up without a refresh.
    const uint64_t listsBefore = callsOf("kylManager_getDeviceHandles");
    BSTR text = nullptr;
    uint32_t state = 0;
    EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kKx16, 0, &text), CX_E_ITEM_NOT_EXIST);
    EXPECT_EQ(m_faces.firmware->BeginFirmwareUpdate(kKx16, FALSE, 0, &text), CX_E_ITEM_NOT_EXIST);
    EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(kKx16, &state, nullptr, nullptr),
              CX_E_ITEM_NOT_EXIST);
    EXPECT_EQ(callsOf("kylManager_getDeviceHandles"), listsBefore);
}

TEST_F(ExpertExportTest, UnsupportedOperationsAnswerNotImplementedForEveryItem)
{
    for (const Wide& name : kDefaultItems) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // Unlike a lookup of an unknown item, which nulls the bag pointer, an unsupported
        // operation must not write to the out pointer at all. No query has loaded the cache here
        // either, so E_NOTIMPL does not depend on finding the item.
        BSTR text = untouched<OLECHAR>();
        EXPECT_EQ(m_faces.diagnostic->StartDiagnostic(name.c_str(), 0), E_NOTIMPL);
        EXPECT_EQ(m_faces.diagnostic->GetDiagnosticReport(name.c_str(), &text), E_NOTIMPL);
        EXPECT_EQ(text, untouched<OLECHAR>());
        EXPECT_EQ(m_faces.firmware->UpdateFirmware2(name.c_str(), OLESTR("t"), FALSE, OLESTR("")),
                  E_NOTIMPL);
        EXPECT_EQ(m_faces.firmware->FirmwareCommand(name.c_str(), OLESTR("reset")), E_NOTIMPL);
    }
}

TEST_F(ExpertExportTest, OnlyThePcieKx16RunsADiagnosticAndAFlagItIgnoresIsSaidSo)
{
    // Without this listing the cache would be empty and RunDiagnostic would answer
    // CX_E_ITEM_NOT_EXIST even for the card.
    ASSERT_EQ(itemNames(m_faces.expert.Get()).size(), kDefaultItems.size());
    BSTR text = nullptr;
    EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kKx16, 0, &text), S_OK);
    SysFreeString(text);
    text = nullptr;
    EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kKx16, 1, &text), CX_S_DIAG_FLAG_IGNORED);
    SysFreeString(text);
    // The report text is optional: a null pointer for it changes neither the run nor the answer
    // about the flag.
    EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kKx16, 1, nullptr), CX_S_DIAG_FLAG_IGNORED);
    for (const OLECHAR* other : {kHostCard, kSwitchbox, kSystemController}) {
        // Reset on each pass because text still holds the string freed above, and the null check
        // at the end must show that this item handed out none.
        text = nullptr;
        EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(other, 0, &text), E_NOTIMPL);
        EXPECT_EQ(m_faces.firmware->BeginFirmwareUpdate(other, FALSE, 0, &text), E_NOTIMPL);
        EXPECT_EQ(text, nullptr);
    }
}

TEST_F(ExpertExportTest, RequestedTagsAnswerWhetherAllSomeOrNoneArePresent)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> tags;
        HRESULT answer;
    };
    const Case cases[] = {
        {"count 0", {}, S_OK},
        {"all present", {kPropName, kPropVendor}, S_OK},
        {"some present", {kPropName, 0x7FFFFFF0}, S_FALSE},
        {"none present", {0x7FFFFFF0, 0x7FFFFFF1}, CX_E_NOT_FOUND},
    };
    // data() of an empty vector may be null, and a null tag pointer is answered with E_POINTER.
    // Pointing at a real value keeps the "count 0" case about the count alone.
    const uint32_t placeholder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const BOOL allowDeferred : {FALSE, TRUE}) {
            CQVComPtr<IcxSysPropertyBag> bag;
            const uint32_t* tags = c.tags.empty() ? &placeholder : c.tags.data();
            // No names were listed first, so this query finds the item by itself, unlike
            // RunDiagnostic. With kPropName and 0x7FFFFFF0 one tag of two is present, which gives
            // S_FALSE.
            EXPECT_EQ(m_faces.expert->GetItemAttributes(kHostCard, uint32_t(c.tags.size()), tags,
                                                        allowDeferred, bag.Put()),
                      c.answer);
            // The bag is handed out whatever was present.
            ASSERT_NE(bag.Get(), nullptr);
            // The name is readable even where it was not requested, as in "count 0" and "none
            // present", so the bag is not cut down to the requested tags.
            EXPECT_EQ(textOf(bag.Get(), kPropName), "HostCard-1");
        }
    }
}

TEST_F(ExpertExportTest, TheSameSinkTwiceKeepsOneReferenceAndClearingReleasesIt)
{
    RecordingSink sink;
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    // One reference is the test's own and one the adapter's. The count goes 2, then 1 after
    // clearing, 2 again when the sink is set once more, and 1 after Shutdown. The sink lives on
    // the stack, so a reference still held at the end would dangle.
    EXPECT_EQ(sink.references(), 2u);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(sink.references(), 1u);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    EXPECT_EQ(sink.references(), 1u);
}

TEST_F(ExpertHostTest, WithoutDevicesTheListsAreEmptyAndTheOutPointersUntouched)
{
    // The empty topology has to be in place before the expert is initialised, which is why this
    // test creates its own adapter.
    ASSERT_EQ(qvkylsim_loadTopologyText("{\"devices\": []}"), QVKYLSIM_OK);
    Faces faces = initializedExpert();
    IcxSysEnumStringList* names = untouched<IcxSysEnumStringList>();
    EXPECT_EQ(faces.expert->EnumItemNames(&names, 0), S_FALSE);
    EXPECT_EQ(names, untouched<IcxSysEnumStringList>());
    RecordingReceiver receiver;
    EXPECT_EQ(faces.expert->GetAllItemPropertyBags(&receiver), S_FALSE);
    EXPECT_TRUE(receiver.names().empty());
}

// The host's own allocations reach the library's only where both share one allocator (a Linux
// library uses the program's operator new; a Windows library has its own runtime).
TEST_F(ExpertHostTest, RunningOutOfMemoryAnywhereInInitializeIsOutOfMemoryAndLeavesNothing)
{
    // The adapter is created outside the measured call, so only allocations made during Initialize
    // are refused. Every run uses this same adapter, so a failed Initialize must leave it fit to
    // be initialised again.
    Faces faces(newExpert());
    HRESULT answer = S_OK;
    bool reachesLibrary = false;
    const long runs = qvtest::forEachAllocationFailure(
        [&] { answer = faces.expert->Initialize(); },
        [&](bool refused) {
            if (!refused) {
                EXPECT_EQ(answer, S_OK);
                return;
            }
            reachesLibrary = true;
            // Memory the system's own calls cannot get (loading a library, making a thread) is a
            // failed system call; memory the expert cannot get is out of memory.
            EXPECT_TRUE(answer == E_OUTOFMEMORY || answer == E_FAIL) << std::hex << answer;
            // An S_OK has already failed the check above. The checks below would only add noise,
            // since an initialised expert rightly holds sessions and threads.
            if (answer == S_OK) return;
            EXPECT_EQ(openCounts().linkManagerSessions, 0u);
            EXPECT_EQ(openCounts().cabledPcieSessions, 0u);
            expectThreads(0);
        });
    if (!reachesLibrary) GTEST_SKIP() << "the library does not share the program's allocator";
    EXPECT_GT(runs, 1);
    EXPECT_EQ(faces.expert->Shutdown(), S_OK);
    // The host still holds the adapter here, so Shutdown alone must have closed the sessions and
    // ended the threads, without help from the final Release.
    expectNothingLeft();
}
