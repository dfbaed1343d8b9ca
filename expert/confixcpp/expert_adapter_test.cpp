// The adapter as a host uses it: through its five faces, over an expert that records what reaches
// it. Pointer checks, forwarding, conversions, results, and the life of the expert it owns.
#include "confixcpp/expert_adapter.h"

#include "confixcpp/create_expert_adapter.h"
#include "expert_adapter_test_support.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace adaptertest {
namespace {

using AdapterTest = ScriptedAdapterTest;

// ---- The export's body

TEST(CreateExpertAdapterTest, ANullOutAnswersPointerErrorAndMakesNothing)
{
    // The count is compared with its value at the start, not with zero, so the test does not
    // depend on adapters that live elsewhere.
    const long before = Adapter::LiveCount();
    EXPECT_EQ(confixcpp::createExpertAdapter<ScriptedExpert>(nullptr), E_POINTER);
    EXPECT_EQ(Adapter::LiveCount(), before);
}

TEST(CreateExpertAdapterTest, TheAdapterComesWithOneReferenceAndNoExpertYet)
{
    ExpertScript script;
    const ScriptScope scope(script);
    const long before = Adapter::LiveCount();
    IcxSysExpert* adapter = untouched<IcxSysExpert>();
    ASSERT_EQ(confixcpp::createExpertAdapter<ScriptedExpert>(&adapter), S_OK);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(Adapter::LiveCount(), before + 1);
    EXPECT_EQ(script.made, 0) << "the host's Initialize builds the expert";
    // Release returns the count that is left, so 0 shows that creation handed out exactly one
    // reference.
    EXPECT_EQ(adapter->Release(), 0u);
    EXPECT_EQ(Adapter::LiveCount(), before);
}

// ---- Pointer checks: every pointer that must be given, in each position, before anything is
// forwarded (the display name and the version look at theirs only after forwarding).

TEST_F(AdapterTest, EveryNullPointerAnswersPointerErrorBeforeTheExpertIsAsked)
{
    TestImage image;
    RecordingReceiver receiver;
    const uint32_t tags[] = {0x10};
    // One call with one pointer missing. forwarded lists the expert operations that must have been
    // recorded by the time it answers; an empty list means that the pointer check came first.
    struct Case {
        const char* call;
        std::function<HRESULT(Faces&)> run;
        std::vector<std::string> forwarded;
    };
    BSTR text = nullptr;
    IcxSysPropertyBag* bag = nullptr;
    uint32_t state = 0;
    uint32_t percent = 0;
    // In each case the other required pointers are valid, so E_POINTER can only come from the
    // position under test. Null tags are refused even with a count of 0, and the optional outs of
    // the diagnostic and status calls do not appear as cases.
    const Case cases[] = {
        {"GetClassId", [](Faces& f) { return f.expert->GetClassId(nullptr); }, {}},
        {"GetDisplayName",
         [](Faces& f) { return f.expert->GetDisplayName(nullptr); },
         {"getDisplayName"}},
        {"GetVersion", [](Faces& f) { return f.expert->GetVersion(nullptr); }, {"getVersion"}},
        {"GetId", [](Faces& f) { return f.expert->GetId(nullptr); }, {}},
        {"GetAllItemPropertyBags",
         [](Faces& f) { return f.expert->GetAllItemPropertyBags(nullptr); },
         {}},
        {"EnumItemNames", [](Faces& f) { return f.expert->EnumItemNames(nullptr, 0); }, {}},
        {"GetItemPropertyBag name",
         [&](Faces& f) { return f.expert->GetItemPropertyBag(nullptr, &bag); },
         {}},
        {"GetItemPropertyBag out",
         [](Faces& f) { return f.expert->GetItemPropertyBag(kSlot, nullptr); },
         {}},
        {"GetItemAttributes name",
         [&](Faces& f) { return f.expert->GetItemAttributes(nullptr, 1, tags, FALSE, &bag); },
         {}},
        {"GetItemAttributes tags",
         [&](Faces& f) { return f.expert->GetItemAttributes(kSlot, 1, nullptr, FALSE, &bag); },
         {}},
        {"GetItemAttributes tags with count 0",
         [&](Faces& f) { return f.expert->GetItemAttributes(kSlot, 0, nullptr, FALSE, &bag); },
         {}},
        {"GetItemAttributes out",
         [&](Faces& f) { return f.expert->GetItemAttributes(kSlot, 1, tags, FALSE, nullptr); },
         {}},
        {"StartDiagnostic", [](Faces& f) { return f.diagnostic->StartDiagnostic(nullptr, 1); }, {}},
        {"RunDiagnostic",
         [&](Faces& f) { return f.diagnostic->RunDiagnostic(nullptr, 0, &text); },
         {}},
        {"GetDiagnosticReport",
         [&](Faces& f) { return f.diagnostic->GetDiagnosticReport(nullptr, &text); },
         {}},
        {"BeginFirmwareUpdate name",
         [&](Faces& f) { return f.firmware->BeginFirmwareUpdate(nullptr, FALSE, 0, &text); },
         {}},
        {"BeginFirmwareUpdate token",
         [](Faces& f) { return f.firmware->BeginFirmwareUpdate(kSlot, FALSE, 0, nullptr); },
         {}},
        {"UpdateFirmware image",
         [](Faces& f) {
             return f.firmware->UpdateFirmware(kSlot, OLESTR("t"), FALSE, OLESTR("x"), nullptr);
         },
         {}},
        {"UpdateFirmware name",
         [&](Faces& f) {
             return f.firmware->UpdateFirmware(nullptr, OLESTR("t"), FALSE, OLESTR("x"), &image);
         },
         {}},
        {"UpdateFirmware token",
         [&](Faces& f) {
             return f.firmware->UpdateFirmware(kSlot, nullptr, FALSE, OLESTR("x"), &image);
         },
         {}},
        {"UpdateFirmware text",
         [&](Faces& f) {
             return f.firmware->UpdateFirmware(kSlot, OLESTR("t"), FALSE, nullptr, &image);
         },
         {}},
        {"UpdateFirmware2 name",
         [](Faces& f) {
             return f.firmware->UpdateFirmware2(nullptr, OLESTR("t"), FALSE, OLESTR("x"));
         },
         {}},
        {"UpdateFirmware2 token",
         [](Faces& f) { return f.firmware->UpdateFirmware2(kSlot, nullptr, FALSE, OLESTR("x")); },
         {}},
        {"UpdateFirmware2 text",
         [](Faces& f) { return f.firmware->UpdateFirmware2(kSlot, OLESTR("t"), FALSE, nullptr); },
         {}},
        {"FirmwareCommand name",
         [](Faces& f) { return f.firmware->FirmwareCommand(nullptr, OLESTR("x")); },
         {}},
        {"FirmwareCommand text",
         [](Faces& f) { return f.firmware->FirmwareCommand(kSlot, nullptr); },
         {}},
        {"GetFirmwareUpdateStatus state",
         [&](Faces& f) {
             return f.firmware->GetFirmwareUpdateStatus(kSlot, nullptr, &percent, &text);
         },
         {}},
        {"GetFirmwareUpdateStatus name",
         [&](Faces& f) {
             return f.firmware->GetFirmwareUpdateStatus(nullptr, &state, &percent, &text);
         },
         {}},
    };
    // With the item present, a call that got past its pointer check would not be stopped by an
    // unknown name.
    m_script.items = {"Slot2"};
    for (const Case& c : cases) {
        // The record is shared by all cases, so it is emptied to leave only what this case
        // forwards.
        calls().clear();
        EXPECT_EQ(c.run(m_faces), E_POINTER) << c.call;
        std::vector<std::string> forwarded;
        for (const Call& call : calls())
            forwarded.push_back(call.operation);
        EXPECT_EQ(forwarded, c.forwarded) << c.call;
    }
    // The one reference left is the test's own: a refused UpdateFirmware must not hold on to the
    // image.
    EXPECT_EQ(image.references(), 1u);
    EXPECT_EQ(receiver.references(), 1u);
    EXPECT_EQ(text, nullptr);
}

// The name is checked before the out pointer is cleared. This differs from a name the expert does
// not know, for which GetItemPropertyBag sets the out pointer to null.
TEST_F(AdapterTest, ANullNameLeavesTheOutPointerAsTheCallerSetIt)
{
    IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
    EXPECT_EQ(m_faces.expert->GetItemPropertyBag(nullptr, &bag), E_POINTER);
    EXPECT_EQ(bag, untouched<IcxSysPropertyBag>());
    // Any value that the call would not store by itself will do; finding 77 afterwards shows that
    // state was not written.
    uint32_t state = 77;
    EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(nullptr, &state, nullptr, nullptr),
              E_POINTER);
    EXPECT_EQ(state, 77u);
}

// ---- QueryInterface, AddRef and Release: the same object behind every face

TEST_F(AdapterTest, EveryFaceAnswersEveryIdentifierWithTheSameFace)
{
    IcxSysExpert* const main = m_faces.expert.Get();
    struct Face {
        const char* name;
        IUnknown* unknown;
    };
    const Face faces[] = {{"IcxSysExpert", main},
                          {"IcxSysExpertPlugPlay", m_faces.plugPlay.Get()},
                          {"IcxSysExpertDiagnostic", m_faces.diagnostic.Get()},
                          {"IcxSysExpertFirmware", m_faces.firmware.Get()}};
    // The pointer that a given identifier must yield, whichever face is asked for it.
    struct Answer {
        const char* name;
        const IID* iid;
        void* face;
    };
    // COM requires QueryInterface for IUnknown to give the same pointer from every face, since
    // hosts compare those pointers to tell whether two interfaces belong to one object. Here that
    // pointer is the main face.
    const Answer answers[] = {
        {"IUnknown", &IID_IUnknown, main},
        {"IcxSysExpertInfo", &IID_IcxSysExpertInfo, static_cast<IcxSysExpertInfo*>(main)},
        {"IcxSysExpert", &IID_IcxSysExpert, main},
        {"IcxSysExpertPlugPlay", &IID_IcxSysExpertPlugPlay, m_faces.plugPlay.Get()},
        {"IcxSysExpertDiagnostic", &IID_IcxSysExpertDiagnostic, m_faces.diagnostic.Get()},
        {"IcxSysExpertFirmware", &IID_IcxSysExpertFirmware, m_faces.firmware.Get()}};
    // Compared as void pointers, so that raw addresses are checked and no conversion between base
    // and derived can hide an offset.
    EXPECT_EQ(static_cast<void*>(static_cast<IcxSysExpertInfo*>(main)), static_cast<void*>(main))
        << "the identity is the main face";

    // Four faces times six identifiers make 24 combinations, among them each face asked for
    // itself.
    for (const Face& from : faces) {
        for (const Answer& answer : answers) {
            const ULONG before = referencesOf(from.unknown);
            void* face = untouched<void>();
            EXPECT_EQ(from.unknown->QueryInterface(*answer.iid, &face), S_OK)
                << from.name << " for " << answer.name;
            EXPECT_EQ(face, answer.face) << from.name << " for " << answer.name;
            // The count is read through the face that was asked, while the new reference may
            // belong to another face; it rises by one because all faces share one count.
            EXPECT_EQ(referencesOf(from.unknown), before + 1)
                << from.name << " for " << answer.name;
            // The shared count allows the reference to be dropped through the asking face. With a
            // wrong pointer it is unclear whether a reference was taken at all, so none is
            // dropped.
            if (face == answer.face) static_cast<IUnknown*>(from.unknown)->Release();
        }
    }
}

// A host may hold just one face and get the others from it. The status must come from the expert
// that the fixture's script describes, and it must take a single forwarded call.
TEST_F(AdapterTest, TheFirmwareFaceAskedForThroughThePlugAndPlayFaceReachesTheSameExpert)
{
    CQVComPtr<IcxSysExpertFirmware> firmware = faceOf<IcxSysExpertFirmware>(m_faces.plugPlay.Get());
    ASSERT_TRUE(firmware);
    uint32_t state = 0;
    EXPECT_EQ(firmware->GetFirmwareUpdateStatus(kSlot, &state, nullptr, nullptr), S_OK);
    EXPECT_EQ(state, m_script.state);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].operation, "getFirmwareUpdateStatus");
}

TEST_F(AdapterTest, IdentifiersOfOtherInterfacesAreRefusedWithANullOut)
{
    // Four real interfaces that the adapter does not implement itself, and a class identifier,
    // which is a GUID of the same shape but names no interface.
    const IID* const others[] = {&IID_IcxSysPropertyBag, &IID_IcxSysEnumStringList,
                                 &IID_IcxSysNotificationSink, &IID_IcxSysItemReceiver,
                                 &kKylExpertClassId};
    IUnknown* const faces[] = {m_faces.expert.Get(), m_faces.plugPlay.Get(),
                               m_faces.diagnostic.Get(), m_faces.firmware.Get()};
    for (IUnknown* face : faces) {
        const ULONG before = referencesOf(face);
        for (const IID* iid : others) {
            // Starting from the marker proves that the refusal writes null, as COM demands, and
            // does not merely leave a null in place.
            void* out = untouched<void>();
            EXPECT_EQ(face->QueryInterface(*iid, &out), E_NOINTERFACE);
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(face->QueryInterface(IID_IcxSysExpert, nullptr), E_POINTER);
        // Neither refusal may take a reference, for the caller has no pointer through which to
        // drop it.
        EXPECT_EQ(referencesOf(face), before);
    }
}

// AddRef and Release return the new count. Starting from n, the four calls must answer n+1, n+2,
// n+1 and n although each goes through a different face.
TEST_F(AdapterTest, ReferencesTakenThroughOneFaceAreDroppedThroughAnother)
{
    const ULONG before = referencesOf(m_faces.expert.Get());
    EXPECT_EQ(m_faces.diagnostic->AddRef(), before + 1);
    EXPECT_EQ(m_faces.plugPlay->AddRef(), before + 2);
    EXPECT_EQ(m_faces.firmware->Release(), before + 1);
    EXPECT_EQ(m_faces.expert->Release(), before);
}

// ---- Identity

TEST_F(AdapterTest, TheIdentityComesFromTheExpert)
{
    // Starts zeroed, so the comparison below can only succeed if GetClassId stored the expert's
    // identifier.
    GUID classId{};
    EXPECT_EQ(m_faces.expert->GetClassId(&classId), S_OK);
    EXPECT_EQ(classId, kScriptedClassId);
    BSTR text = nullptr;
    EXPECT_EQ(m_faces.expert->GetDisplayName(&text), S_OK);
    EXPECT_EQ(takeText(text), hostText("QV-KYL"));
    EXPECT_EQ(m_faces.expert->GetVersion(&text), S_OK);
    EXPECT_EQ(takeText(text), hostText("26.3"));
    EXPECT_EQ(m_faces.expert->GetId(&text), S_OK);
    EXPECT_EQ(takeText(text), hostText("qv-kyl"));
    // Asked through the identity face itself.
    CQVComPtr<IcxSysExpertInfo> info = faceOf<IcxSysExpertInfo>(m_faces.firmware.Get());
    EXPECT_EQ(info->GetVersion(&text), S_OK);
    EXPECT_EQ(takeText(text), hostText("26.3"));
}

// These two operations forward first and look at the out pointer afterwards, so a failing expert
// wins over a null pointer. GetId checks its pointer first and answers E_POINTER with the same
// failing expert.
TEST_F(AdapterTest, TheDisplayNameAndVersionAnswerTheExpertsFailureBeforeANullOut)
{
    m_script.raise = [](const Call&) { CONFIXCPP_THROW(confixcpp::NotImplException); };
    EXPECT_EQ(m_faces.expert->GetDisplayName(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_faces.expert->GetVersion(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_faces.expert->GetId(nullptr), E_POINTER);
}

// An expert that overrides none of the identity operations still answers GetId with a default,
// while its display name fails as not implemented and leaves the out pointer alone.
TEST(AdapterIdentityTest, AnExpertSupportingNothingStillHasTheFrameworksIdentifier)
{
    Faces faces(newAdapter<BareExpert>());
    ASSERT_EQ(faces.expert->Initialize(), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(faces.expert->GetId(&text), S_OK);
    EXPECT_EQ(takeText(text), hostText("qv-kyl"));
    // The text just read is replaced by the marker, so that a write by the failing GetDisplayName
    // would be noticed.
    text = untouched<OLECHAR>();
    EXPECT_EQ(faces.expert->GetDisplayName(&text), E_NOTIMPL);
    EXPECT_EQ(text, untouched<OLECHAR>());
}

// ---- The expert's life

TEST_F(AdapterTest, ASecondInitializeBuildsTheNewExpertBeforeTheOldOneGoes)
{
    // The fixture has already initialised the adapter, so this call replaces expert 1 with expert
    // 2.
    EXPECT_EQ(m_faces.expert->Initialize(), S_OK);
    // A positive number is an expert made, a negative one an expert gone. Had the old one been
    // destroyed first, the story would read 1, -1, 2.
    EXPECT_EQ(m_script.lifeStory(), (std::vector<int>{1, 2, -1}));
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    EXPECT_EQ(m_script.lifeStory(), (std::vector<int>{1, 2, -1, -2}));
}

// Since the new expert is built before the old one is given up, a constructor that throws costs
// the host nothing: the adapter goes on with the expert it had.
TEST_F(AdapterTest, AReplacingInitializeThatFailsKeepsTheOldExpertServing)
{
    m_script.raise = [](const Call& call) {
        if (call.operation == "construct") CONFIXCPP_THROW(confixcpp::FailException);
    };
    EXPECT_EQ(m_faces.expert->Initialize(), E_FAIL);
    // Cleared so that the following GetVersion shows the state of the adapter and not the scripted
    // failure.
    m_script.raise = nullptr;
    // No 2 and no -1: the failed expert was never counted as made, and the first one is still
    // there.
    EXPECT_EQ(m_script.lifeStory(), std::vector<int>{1});
    BSTR text = nullptr;
    EXPECT_EQ(m_faces.expert->GetVersion(&text), S_OK);
    SysFreeString(text);
    // GetVersion is the one call recorded, so it did reach the expert that stayed.
    EXPECT_EQ(calls().size(), 1u);
}

// The new expert does not exist yet when its constructor throws, so it cannot translate its own
// driver failure. The expert still in service does, and its scripted translation becomes the
// answer.
TEST_F(AdapterTest, ADriverFailureOfTheNewExpertIsTranslatedByTheOneServing)
{
    m_script.raise = [](const Call& call) {
        if (call.operation == "construct") QVERR_THROW(-52005); // a driver library is missing
    };
    EXPECT_EQ(m_faces.expert->Initialize(), m_script.translation);
}

// The counterpart of the replacing case: the same driver failure meets no expert that could
// translate it, so Initialize answers plain E_FAIL and the adapter stays without an expert.
TEST(AdapterLifeTest, AFirstInitializeThatFailsLeavesNoExpert)
{
    ExpertScript script;
    const ScriptScope scope(script);
    script.raise = [](const Call& call) {
        if (call.operation == "construct") QVERR_THROW(-52005);
    };
    Faces faces(newAdapter<ScriptedExpert>());
    EXPECT_EQ(faces.expert->Initialize(), E_FAIL);
    EXPECT_EQ(script.made, 0);
    BSTR text = nullptr;
    // Forwarding without an expert answers E_UNEXPECTED, which shows that the failed Initialize
    // left nothing half built behind.
    EXPECT_EQ(faces.expert->GetVersion(&text), E_UNEXPECTED);
}

TEST_F(AdapterTest, ShutdownReleasesTheSinkAndDestroysTheExpert)
{
    RecordingSink sink;
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    // One reference is the test's own and one is the adapter's.
    EXPECT_EQ(sink.references(), 2u);
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    EXPECT_EQ(sink.references(), 1u);
    // Expert 1 is destroyed by Shutdown itself, not later by the last Release.
    EXPECT_EQ(m_script.lifeStory(), (std::vector<int>{1, -1}));
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK) << "nothing left to shut down";
    EXPECT_EQ(m_faces.expert->Initialize(), S_OK);
    // Shutdown does not use the adapter up: Initialize builds expert 2 in the same object.
    EXPECT_EQ(m_script.lifeStory(), (std::vector<int>{1, -1, 2}));
}

// A host that never calls Shutdown must still get its sink back and leave no expert behind, so the
// last Release has to do the same work.
TEST_F(AdapterTest, TheFinalReleaseWithoutShutdownReleasesSinkAndExpert)
{
    RecordingSink sink;
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    // Taken while the first adapter lives. The assignment makes a second one and drops the first,
    // so the count ends where it started.
    const long before = Adapter::LiveCount();
    m_faces = Faces(newAdapter<ScriptedExpert>()); // the host lets go of the first adapter
    EXPECT_EQ(Adapter::LiveCount(), before);
    EXPECT_EQ(sink.references(), 1u);
    // The second adapter was never initialised, so no expert 2 appears and the only change is the
    // end of expert 1.
    EXPECT_EQ(m_script.lifeStory(), (std::vector<int>{1, -1}));
}

// Forwarding while no expert exists is outside the host contract; the adapter answers
// E_UNEXPECTED, before Initialize as after Shutdown.
TEST(AdapterLifeTest, WithoutAnExpertEveryForwardingOperationAnswersUnexpected)
{
    ExpertScript script;
    const ScriptScope scope(script);
    Faces faces(newAdapter<ScriptedExpert>());
    TestImage image;
    RecordingReceiver receiver;
    const uint32_t tags[] = {0x10};
    BSTR text = nullptr;
    GUID classId{};
    IcxSysPropertyBag* bag = nullptr;
    IcxSysEnumStringList* names = nullptr;
    uint32_t state = 0;
    // All required pointers are valid here, so the missing expert alone explains the answer. The
    // array hides the helper calls() inside this test, which is why the record is read through
    // script.calls at the end.
    const std::function<HRESULT()> calls[] = {
        [&] { return faces.expert->GetClassId(&classId); },
        [&] { return faces.expert->GetDisplayName(&text); },
        [&] { return faces.expert->GetVersion(&text); },
        [&] { return faces.expert->GetId(&text); },
        [&] { return faces.expert->GetAllItemPropertyBags(&receiver); },
        [&] { return faces.expert->EnumItemNames(&names, 0); },
        [&] { return faces.expert->GetItemPropertyBag(kSlot, &bag); },
        [&] { return faces.expert->GetItemAttributes(kSlot, 1, tags, FALSE, &bag); },
        [&] { return faces.diagnostic->StartDiagnostic(kSlot, 0); },
        [&] { return faces.diagnostic->RunDiagnostic(kSlot, 1, &text); },
        [&] { return faces.diagnostic->GetDiagnosticReport(kSlot, &text); },
        [&] { return faces.firmware->BeginFirmwareUpdate(kSlot, TRUE, 0, &text); },
        [&] { return faces.firmware->UpdateFirmware(kSlot, kSlot, FALSE, kSlot, &image); },
        [&] { return faces.firmware->UpdateFirmware2(kSlot, kSlot, FALSE, kSlot); },
        [&] { return faces.firmware->FirmwareCommand(kSlot, kSlot); },
        [&] { return faces.firmware->GetFirmwareUpdateStatus(kSlot, &state, nullptr, nullptr); },
    };
    // Round 0 runs before any Initialize. The Initialize and Shutdown at its end put the adapter
    // into the state that round 1 checks.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(calls); ++i)
            EXPECT_EQ(calls[i](), E_UNEXPECTED) << "operation " << i << ", round " << round;
        ASSERT_EQ(faces.expert->Initialize(), S_OK);
        ASSERT_EQ(faces.expert->Shutdown(), S_OK);
    }
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(names, nullptr);
    // The two experts made along the way recorded nothing, so no operation slipped through to one
    // of them.
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(image.references(), 1u);
}

// ---- Sink

TEST_F(AdapterTest, RegisteringTheSameSinkTwiceKeepsOneReference)
{
    RecordingSink sink;
    RecordingSink other;
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&sink), S_OK);
    // Still two, the test's and the adapter's: registering the same sink again must not add a
    // reference that a single clearing would not drop.
    EXPECT_EQ(sink.references(), 2u);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(&other), S_OK);
    EXPECT_EQ(sink.references(), 1u) << "a replaced sink is released";
    EXPECT_EQ(other.references(), 2u);
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(other.references(), 1u);
    // Clearing when no sink is registered is accepted as well, so a host need not remember whether
    // it has one.
    EXPECT_EQ(m_faces.plugPlay->SetNotificationSink(nullptr), S_OK);
}

// ---- Items

TEST_F(AdapterTest, WithoutItemsEnumItemNamesAnswersFalseAndLeavesTheOutPointer)
{
    // S_FALSE is a success code, yet nothing is stored. A caller has to look for S_OK before it
    // uses the pointer, and the marker makes this visible.
    IcxSysEnumStringList* names = untouched<IcxSysEnumStringList>();
    EXPECT_EQ(m_faces.expert->EnumItemNames(&names, 0), S_FALSE);
    EXPECT_EQ(names, untouched<IcxSysEnumStringList>());
}

TEST_F(AdapterTest, EnumItemNamesListsTheNamesInTheExpertsOrderWhateverTheFilter)
{
    m_script.items = {"Slot2", "Slot10", "PXI1"};
    // No bit, one bit and all bits give the same list: the filter is accepted but does not change
    // the answer.
    for (const uint32_t filter : {0u, 1u, 0xFFFFFFFFu}) {
        // Declared inside the loop, so each round passes Put() an empty pointer and releases its
        // list before the next.
        CQVComPtr<IcxSysEnumStringList> names;
        ASSERT_EQ(m_faces.expert->EnumItemNames(names.Put(), filter), S_OK) << filter;
        EXPECT_EQ(referencesOf(names.Get()), 1u);
        EXPECT_EQ(cachetest::readAll(names.Get()),
                  (std::vector<Wide>{hostText("Slot2"), hostText("Slot10"), hostText("PXI1")}));
    }
}

TEST_F(AdapterTest, GetItemPropertyBagHandsOutTheItemsBagOrAnswersThatItDoesNotExist)
{
    m_script.items = {"Slot2"};
    CQVComPtr<IcxSysPropertyBag> bag;
    ASSERT_EQ(m_faces.expert->GetItemPropertyBag(kSlot, bag.Put()), S_OK);
    // The single reference is the caller's: the adapter hands over the bag without keeping a share
    // in it.
    EXPECT_EQ(referencesOf(bag.Get()), 1u);
    BSTR name = nullptr;
    ASSERT_EQ(bag->GetString(kNameTag, &name), S_OK);
    EXPECT_EQ(takeText(name), hostText("Slot2"));

    IcxSysPropertyBag* missing = untouched<IcxSysPropertyBag>();
    EXPECT_EQ(m_faces.expert->GetItemPropertyBag(OLESTR("Slot9"), &missing), CX_E_ITEM_NOT_EXIST);
    // Unlike a null name, an unknown one passes the pointer checks, and the out pointer comes back
    // as null.
    EXPECT_EQ(missing, nullptr);
    // The name did reach the expert, so it is the expert and not the adapter that decides that the
    // item does not exist.
    EXPECT_EQ(calls().back(), (Call{"getPropertyBag", {"Slot9"}}));
}

// The answer compares the tags found with the tags asked for: all of them give S_OK, some give
// S_FALSE, none gives CX_E_NOT_FOUND.
TEST_F(AdapterTest, GetItemAttributesAnswersHowManyOfTheTagsTheBagHolds)
{
    m_script.items = {"Slot2"};
    m_script.itemTags = {0x10, 0x20};
    struct Case {
        const char* what;
        std::vector<uint32_t> tags;
        HRESULT result;
    };
    // Asking for nothing finds 0 of 0 and counts as complete. Tags 0x10 and 0x30 find 1 of 2; 0x30
    // and 0x40 find 0 of 2. A tag given twice counts twice on both sides, so 0x20 and 0x20 are 2
    // of 2.
    const Case cases[] = {
        {"no tag asked for", {}, S_OK},          {"every tag present", {0x10, 0x20}, S_OK},
        {"some present", {0x10, 0x30}, S_FALSE}, {"none present", {0x30, 0x40}, CX_E_NOT_FOUND},
        {"one tag twice", {0x20, 0x20}, S_OK},
    };
    for (const Case& c : cases) {
        // The data pointer of an empty vector may be null, and null tags are refused even with a
        // count of 0, so the empty case passes the address of a value that is not read.
        const uint32_t none = 0;
        CQVComPtr<IcxSysPropertyBag> bag;
        EXPECT_EQ(m_faces.expert->GetItemAttributes(kSlot, uint32_t(c.tags.size()),
                                                    c.tags.empty() ? &none : c.tags.data(), FALSE,
                                                    bag.Put()),
                  c.result)
            << c.what;
        // Even CX_E_NOT_FOUND, a failure code, comes with a bag. A caller that releases the bag
        // only on success would leak it.
        ASSERT_TRUE(bag) << c.what << ": the bag is handed out with every answer";
        EXPECT_EQ(referencesOf(bag.Get()), 1u) << c.what;
        // What the expert must have received: the name, the deferral flag and then the tags in
        // decimal. For 0x10 and 0x30 that is Slot2, false, 16, 48.
        std::vector<std::string> forwarded{"Slot2", "false"};
        for (const uint32_t tag : c.tags)
            forwarded.push_back(std::to_string(tag));
        EXPECT_EQ(calls().back(), (Call{"getAttributes", forwarded})) << c.what;
    }
}

// With deferral allowed the expert may put the refresh off. The host then gets a code of its own
// and a null bag, unlike CX_E_NOT_FOUND, which does hand one out.
TEST_F(AdapterTest, ADeferredUpdateAnswersRefreshPendingWithANullOut)
{
    m_script.items = {"Slot2"};
    m_script.deferred = true;
    const uint32_t tags[] = {0x10};
    IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
    // The deferral flag is passed as 2 on purpose: any BOOL that is not zero counts as true, as
    // the recorded call shows.
    EXPECT_EQ(m_faces.expert->GetItemAttributes(kSlot, 1, tags, 2, &bag), CX_E_REFRESH_PENDING);
    EXPECT_EQ(bag, nullptr);
    EXPECT_EQ(calls().back(), (Call{"getAttributes", {"Slot2", "true", "16"}}));
    // Without deferral the expert brings the values up to date at once.
    CQVComPtr<IcxSysPropertyBag> now;
    // The item does not hold the tag, hence the failure code, but the bag is there because the
    // values were brought up to date.
    EXPECT_EQ(m_faces.expert->GetItemAttributes(kSlot, 1, tags, FALSE, now.Put()), CX_E_NOT_FOUND);
    EXPECT_TRUE(now);
}

TEST_F(AdapterTest, WithoutItemsGetAllItemPropertyBagsAnswersFalseAndCallsNoReceiver)
{
    RecordingReceiver receiver;
    // An empty system is a success with nothing to deliver, told apart from S_OK in the same way
    // as in EnumItemNames.
    EXPECT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_FALSE);
    EXPECT_TRUE(receiver.names().empty());
}

TEST_F(AdapterTest, GetAllItemPropertyBagsHandsEveryBagInOrderAndKeepsNoneOfThem)
{
    m_script.items = {"Slot2", "Slot10", "PXI1"};
    const long bags = liveBags();
    RecordingReceiver receiver;
    receiver.keepBags();
    // The receiver's failure neither stops the delivery nor reaches the host: all three bags
    // arrive and the answer is S_OK.
    receiver.answer(E_FAIL); // ignored
    EXPECT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
    EXPECT_EQ(receiver.names(), (std::vector<std::string>{"Slot2", "Slot10", "PXI1"}));
    // Three more bags are alive only because the receiver kept them.
    EXPECT_EQ(liveBags(), bags + 3);
    for (IcxSysPropertyBag* kept : receiver.kept())
        EXPECT_EQ(referencesOf(kept), 1u) << "only the receiver's own reference is left";

    // A second receiver that keeps nothing: three new bags are made and destroyed, so the count
    // stays at the three that the first receiver holds.
    RecordingReceiver forgetful;
    EXPECT_EQ(m_faces.expert->GetAllItemPropertyBags(&forgetful), S_OK);
    EXPECT_EQ(forgetful.names().size(), 3u);
    EXPECT_EQ(liveBags(), bags + 3) << "bags nobody keeps are gone";
}

TEST_F(AdapterTest, BagsFetchedBeforeAFailureAreReleasedAndNoneIsHandedOut)
{
    m_script.items = {"Slot2", "Slot10", "PXI1"};
    // Makes the expert fail part of the way through the three items, with a bag already fetched.
    m_script.failAtBag = 2;
    const long bags = liveBags();
    RecordingReceiver receiver;
    EXPECT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), E_FAIL);
    // The adapter collects all bags before it calls the receiver, so a late failure means no
    // delivery instead of a partial one.
    EXPECT_TRUE(receiver.names().empty());
    EXPECT_EQ(liveBags(), bags);
}

// ---- Diagnostics

TEST_F(AdapterTest, RunDiagnosticFallsBackToThePlainDiagnosticOnlyForAnUnsupportedFlag)
{
    // The same refusal comes in two forms, as an exception of the framework here and as a bare
    // result code in the next lambda. The fallback has to recognise both.
    const auto unsupportedWithFlag = [](const Call& call) {
        if (call.operation == "runDiagnostic" && call.arguments[1] != "0")
            CONFIXCPP_THROW_RESULT(CX_E_DIAG_UNSUPPORTED);
    };
    const auto unsupportedAsLong = [](const Call& call) {
        if (call.operation == "runDiagnostic" && call.arguments[1] != "0")
            confixcpp::throwResult(CX_E_DIAG_UNSUPPORTED);
    };
    // Refuses flag 0 too, so the retry with the plain diagnostic fails as well and its failure
    // becomes the answer.
    const auto alwaysUnsupported = [](const Call& call) {
        if (call.operation == "runDiagnostic") CONFIXCPP_THROW_RESULT(CX_E_DIAG_UNSUPPORTED);
    };
    const auto failing = [](const Call& call) {
        if (call.operation == "runDiagnostic") CONFIXCPP_THROW(confixcpp::FailException);
    };
    // flagsForwarded holds the flag of each runDiagnostic that the expert must see, in order; two
    // entries mean that the adapter tried again.
    struct Case {
        const char* what;
        uint32_t flag;
        std::function<void(const Call&)> raise;
        HRESULT result;
        std::vector<std::string> flagsForwarded;
    };
    // Flag 7 is refused, so the expert sees 7 and then 0, and the host learns through a success
    // code that its flag was ignored. Flag 0 is already the plain diagnostic, so there is nothing
    // to fall back to and no second call. Any other failure is passed on after the first try.
    const Case cases[] = {
        {"runs with the flag", 1, nullptr, S_OK, {"1"}},
        {"unsupported flag", 1, unsupportedWithFlag, CX_S_DIAG_FLAG_IGNORED, {"1", "0"}},
        {"unsupported flag thrown as a code",
         7,
         unsupportedAsLong,
         CX_S_DIAG_FLAG_IGNORED,
         {"7", "0"}},
        {"unsupported with flag 0", 0, alwaysUnsupported, CX_E_DIAG_UNSUPPORTED, {"0"}},
        {"the plain diagnostic fails too", 2, alwaysUnsupported, CX_E_DIAG_UNSUPPORTED, {"2", "0"}},
        {"another failure", 1, failing, E_FAIL, {"1"}},
    };
    for (const Case& c : cases) {
        calls().clear();
        m_script.raise = c.raise;
        BSTR text = untouched<OLECHAR>();
        EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kSlot, c.flag, &text), c.result) << c.what;
        // Text is written only by a run that succeeds, the fallback included; after a failure the
        // marker must still be there.
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(takeText(text), hostText("all well")) << c.what;
        } else {
            EXPECT_EQ(text, untouched<OLECHAR>()) << c.what;
        }
        std::vector<std::string> flags;
        for (const Call& call : calls())
            flags.push_back(call.arguments.at(1));
        EXPECT_EQ(flags, c.flagsForwarded) << c.what;
    }
}

TEST_F(AdapterTest, TheDiagnosticTextIsOptional)
{
    // A host that wants only the result may pass null for the text, unlike the token of
    // BeginFirmwareUpdate, which is required.
    EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kSlot, 0, nullptr), S_OK);
    EXPECT_EQ(m_faces.diagnostic->GetDiagnosticReport(kSlot, nullptr), S_OK);
    BSTR report = nullptr;
    EXPECT_EQ(m_faces.diagnostic->GetDiagnosticReport(kSlot, &report), S_OK);
    EXPECT_EQ(takeText(report), hostText("all well"));
    EXPECT_EQ(m_faces.diagnostic->StartDiagnostic(kSlot, 9), S_OK);
    EXPECT_EQ(calls().back(), (Call{"startDiagnostic", {"Slot2", "9"}}));
}

TEST(AdapterUnsupportedTest, OperationsTheExpertDoesNotSupportAnswerNotImplementedForEveryName)
{
    Faces faces(newAdapter<BareExpert>());
    ASSERT_EQ(faces.expert->Initialize(), S_OK);
    // An ordinary name, an empty one and one of another form: the answer comes from the missing
    // support, so the name must not change it.
    for (const OLECHAR* name : {OLESTR("Slot2"), OLESTR(""), OLESTR("PXI1::0")}) {
        BSTR text = nullptr;
        EXPECT_EQ(faces.diagnostic->StartDiagnostic(name, 1), E_NOTIMPL);
        EXPECT_EQ(faces.diagnostic->GetDiagnosticReport(name, &text), E_NOTIMPL);
        EXPECT_EQ(faces.firmware->UpdateFirmware2(name, OLESTR("t"), TRUE, OLESTR("x")), E_NOTIMPL);
        EXPECT_EQ(faces.firmware->FirmwareCommand(name, OLESTR("reset")), E_NOTIMPL);
        // An unsupported report leaves the text as it was, so there is nothing for the caller to
        // free.
        EXPECT_EQ(text, nullptr);
    }
}

// ---- Firmware

TEST_F(AdapterTest, BeginFirmwareUpdateHandsOutTheTokenTheItemIssued)
{
    // The text only looks like a GUID: the adapter passes on whatever the expert issues without
    // interpreting it.
    m_script.text = "{8C1F9E2A-0000-4000-8000-000000000001}";
    BSTR token = nullptr;
    // 5 goes in as a BOOL and reaches the expert as true, while 7 is a plain number and arrives
    // unchanged.
    EXPECT_EQ(m_faces.firmware->BeginFirmwareUpdate(kSlot, 5, 7, &token), S_OK);
    EXPECT_EQ(takeText(token), hostText("{8C1F9E2A-0000-4000-8000-000000000001}"));
    EXPECT_EQ(calls().back(), (Call{"beginFirmwareUpdate", {"Slot2", "true", "7"}}));
}

TEST_F(AdapterTest, UpdateFirmwareHoldsTheImageForTheCallAndAnswersWhetherItWasDone)
{
    TestImage image;
    ULONG heldDuringCall = 0;
    // Here the hook throws nothing. It looks at the image while the expert's operation runs, the
    // one moment when the adapter's own reference can be seen.
    m_script.raise = [&](const Call& call) {
        if (call.operation == "updateFirmware") heldDuringCall = image.references();
    };
    EXPECT_EQ(m_faces.firmware->UpdateFirmware(kSlot, OLESTR("tok"), FALSE, OLESTR("pkg"), &image),
              S_OK);
    // The test's reference and one held for the call; the second must be gone once the call has
    // returned.
    EXPECT_EQ(heldDuringCall, 2u);
    EXPECT_EQ(image.references(), 1u);
    EXPECT_EQ(calls().back(), (Call{"updateFirmware", {"Slot2", "tok", "false", "pkg", "image"}}));

    // The expert's boolean answer becomes one of two success codes: false gave S_OK above, true
    // gives S_FALSE from here on.
    m_script.done = true;
    EXPECT_EQ(m_faces.firmware->UpdateFirmware(kSlot, OLESTR("tok"), TRUE, OLESTR("pkg"), &image),
              S_FALSE);
    EXPECT_EQ(calls().back().arguments[2], "true");
    EXPECT_EQ(m_faces.firmware->UpdateFirmware2(kSlot, OLESTR("tok"), TRUE, OLESTR("pkg")),
              S_FALSE);
    // The variant without an image forwards the same four values and maps the answer in the same
    // way.
    EXPECT_EQ(calls().back(), (Call{"updateFirmware2", {"Slot2", "tok", "true", "pkg"}}));

    m_script.raise = [](const Call&) { CONFIXCPP_THROW(confixcpp::FirmwareBadImageException); };
    EXPECT_EQ(m_faces.firmware->UpdateFirmware(kSlot, OLESTR("tok"), TRUE, OLESTR("pkg"), &image),
              CX_E_FIRMWARE_BAD_IMAGE);
    EXPECT_EQ(image.references(), 1u) << "a failing update releases the image too";
}

TEST_F(AdapterTest, FirmwareCommandForwardsItsText)
{
    EXPECT_EQ(m_faces.firmware->FirmwareCommand(kSlot, OLESTR("reset")), S_OK);
    EXPECT_EQ(calls().back(), (Call{"firmwareCommand", {"Slot2", "reset"}}));
}

TEST_F(AdapterTest, GetFirmwareUpdateStatusStoresTheStateAndWhatElseIsAskedFor)
{
    m_script.state = kFwStateUpdating;
    m_script.percent = 40;
    m_script.text = "staging";
    uint32_t state = 0;
    uint32_t percent = 0;
    BSTR text = nullptr;
    EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(kSlot, &state, &percent, &text), S_OK);
    EXPECT_EQ(state, kFwStateUpdating);
    EXPECT_EQ(percent, 40u);
    EXPECT_EQ(takeText(text), hostText("staging"));
    // What the item starts from: state 0, percentage unknown.
    EXPECT_EQ(calls().back(), (Call{"getFirmwareUpdateStatus", {"Slot2", "0", "4294967295"}}));

    state = 0;
    // Only the state is required. Percentage and text may be null, and the state must still be
    // stored.
    EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(kSlot, &state, nullptr, nullptr), S_OK);
    EXPECT_EQ(state, kFwStateUpdating);

    m_script.raise = [](const Call&) { CONFIXCPP_THROW(confixcpp::ItemNotExistException); };
    // Known values in both outs show that they are written only after the expert has succeeded, so
    // a failure leaves the caller's values alone.
    state = 77;
    percent = 77;
    EXPECT_EQ(m_faces.firmware->GetFirmwareUpdateStatus(kSlot, &state, &percent, nullptr),
              CX_E_ITEM_NOT_EXIST);
    EXPECT_EQ(state, 77u);
    EXPECT_EQ(percent, 77u);
}

// ---- Text: the host's UTF-16 and the expert's UTF-8

// Names as the host may give them, and the UTF-8 the expert receives: each UTF-16 unit is
// converted on its own, so a lone surrogate becomes a three-byte sequence of its own (and a
// pair two of them) rather than a failure, and the name comes back unchanged when it is handed
// out again.
struct NameCase {
    const char* what;
    // What the host passes in and gets back, in UTF-16 units; the member after it holds the bytes
    // that the expert must see.
    Wide host;
    std::string expert;
};

// Shared by the tests of both directions. As an example, the unit D83D splits into the bits 1101,
// 100000 and 111101 and becomes ED A0 BD; DE00 becomes ED B8 80. The pair therefore takes six
// bytes, where standard UTF-8 would use one sequence of four. The two long entries make sure that
// no fixed buffer limits a name.
std::vector<NameCase> nameCases()
{
    return {
        {"empty", Wide(), ""},
        {"ASCII", hostText("Slot2"), "Slot2"},
        {"64 K characters", Wide(65536, u'N'), std::string(65536, 'N')},
        {"64 K euro signs", Wide(65536, OLECHAR(0x20AC)),
         [] {
             // Each euro sign takes three bytes, so 65536 units grow to 196608 bytes, and a buffer
             // sized by the number of units would be too small.
             std::string euros;
             for (int i = 0; i < 65536; ++i)
                 euros += "\xE2\x82\xAC";
             return euros;
         }()},
        {"lone high surrogate", Wide{OLECHAR(0xD800)}, "\xED\xA0\x80"},
        {"lone low surrogate", Wide{OLECHAR(0xDC00)}, "\xED\xB0\x80"},
        {"high surrogate at the end", Wide{u'a', OLECHAR(0xDBFF)}, "a\xED\xAF\xBF"},
        {"surrogates the wrong way round", Wide{OLECHAR(0xDE00), OLECHAR(0xD83D)},
         "\xED\xB8\x80\xED\xA0\xBD"},
        {"surrogate pair", Wide{OLECHAR(0xD83D), OLECHAR(0xDE00)}, "\xED\xA0\xBD\xED\xB8\x80"},
    };
}

TEST_F(AdapterTest, EveryNameReachesTheExpertAsTheStrictConversionGivesIt)
{
    TestImage image;
    const uint32_t tags[] = {0x10};
    using Operation = std::function<HRESULT(Faces&, const OLECHAR*)>;
    // Each operation that takes an item name, wrapped so that it needs only the name; whatever it
    // hands out is dropped inside the wrapper.
    const std::pair<const char*, Operation> operations[] = {
        {"GetItemPropertyBag",
         [](Faces& f, const OLECHAR* name) {
             CQVComPtr<IcxSysPropertyBag> bag;
             return f.expert->GetItemPropertyBag(name, bag.Put());
         }},
        {"GetItemAttributes",
         [&](Faces& f, const OLECHAR* name) {
             CQVComPtr<IcxSysPropertyBag> bag;
             return f.expert->GetItemAttributes(name, 1, tags, FALSE, bag.Put());
         }},
        {"StartDiagnostic",
         [](Faces& f, const OLECHAR* name) { return f.diagnostic->StartDiagnostic(name, 0); }},
        {"RunDiagnostic",
         [](Faces& f, const OLECHAR* name) {
             return f.diagnostic->RunDiagnostic(name, 0, nullptr);
         }},
        {"GetDiagnosticReport",
         [](Faces& f, const OLECHAR* name) {
             return f.diagnostic->GetDiagnosticReport(name, nullptr);
         }},
        {"BeginFirmwareUpdate",
         [](Faces& f, const OLECHAR* name) {
             // The token pointer is required here, so the wrapper needs a real one and has to free
             // what it receives.
             BSTR token = nullptr;
             const HRESULT result = f.firmware->BeginFirmwareUpdate(name, FALSE, 0, &token);
             SysFreeString(token);
             return result;
         }},
        {"UpdateFirmware",
         [&](Faces& f, const OLECHAR* name) {
             // The name also serves as token and text, so one call checks the conversion of all
             // three arguments.
             return f.firmware->UpdateFirmware(name, name, FALSE, name, &image);
         }},
        {"UpdateFirmware2",
         [](Faces& f, const OLECHAR* name) {
             return f.firmware->UpdateFirmware2(name, name, FALSE, name);
         }},
        {"FirmwareCommand",
         [](Faces& f, const OLECHAR* name) { return f.firmware->FirmwareCommand(name, name); }},
        {"GetFirmwareUpdateStatus",
         [](Faces& f, const OLECHAR* name) {
             uint32_t state = 0;
             return f.firmware->GetFirmwareUpdateStatus(name, &state, nullptr, nullptr);
         }},
    };
    const std::vector<NameCase> names = nameCases();
    // Every converted name becomes an item, so the operations that look the item up succeed and
    // the loop can expect S_OK throughout.
    for (const NameCase& name : names)
        m_script.items.push_back(name.expert);
    // GetItemAttributes asks for 0x10; without this tag it would answer CX_E_NOT_FOUND instead of
    // S_OK.
    m_script.itemTags = {0x10};
    for (const NameCase& name : names) {
        for (const auto& [operation, run] : operations) {
            // Cleared for each combination, so that the record holds exactly the call just made.
            calls().clear();
            EXPECT_EQ(run(m_faces, name.host.c_str()), S_OK) << operation << ", " << name.what;
            ASSERT_EQ(calls().size(), 1u) << operation << ", " << name.what;
            EXPECT_EQ(calls()[0].arguments.at(0), name.expert) << operation << ", " << name.what;
            // Tokens and texts are converted the same way.
            if (calls()[0].operation == "updateFirmware" ||
                calls()[0].operation == "updateFirmware2") {
                // Argument 1 is the token and argument 3 the text; argument 2 between them is the
                // flag and is not a converted string.
                EXPECT_EQ(calls()[0].arguments.at(1), name.expert) << operation;
                EXPECT_EQ(calls()[0].arguments.at(3), name.expert) << operation;
            }
            if (calls()[0].operation == "firmwareCommand") {
                EXPECT_EQ(calls()[0].arguments.at(1), name.expert);
            }
        }
    }
}

// The way back, from the expert's bytes to the host's units. Lone and swapped surrogates have to
// survive it, or a host could not use a listed name to ask for the same item.
TEST_F(AdapterTest, NamesComeBackToTheHostUnchanged)
{
    const std::vector<NameCase> names = nameCases();
    for (const NameCase& name : names)
        m_script.items.push_back(name.expert);
    CQVComPtr<IcxSysEnumStringList> listed;
    ASSERT_EQ(m_faces.expert->EnumItemNames(listed.Put(), 0), S_OK);
    std::vector<Wide> expected;
    for (const NameCase& name : names)
        expected.push_back(name.host);
    EXPECT_EQ(cachetest::readAll(listed.Get()), expected);

    for (const NameCase& name : names) {
        // The same strings again as a single text, since lists and single texts are handed out by
        // different operations.
        m_script.text = name.expert;
        BSTR text = nullptr;
        EXPECT_EQ(m_faces.diagnostic->RunDiagnostic(kSlot, 0, &text), S_OK) << name.what;
        EXPECT_EQ(takeText(text), name.host) << name.what;
    }
}

// Text the expert hands out that is not UTF-8 by the strict rules cannot reach the host: the
// operation fails as for any other exception of the library (E_FAIL) and hands out nothing.
TEST_F(AdapterTest, ExpertTextThatIsNotStrictUtf8AnswersFailAndHandsOutNothing)
{
    // In order: a byte that never occurs in UTF-8, an overlong form of zero, a four-byte sequence,
    // a sequence cut short and a continuation byte without a lead. The four-byte form is valid in
    // standard UTF-8 but refused here, because this conversion writes such a character as two
    // three-byte surrogates.
    const char* const invalid[] = {"\xFF", "Slot\xC0\x80", "\xF0\x9F\x98\x80", "\xE2\x82", "\x80"};
    using TextOperation = std::function<HRESULT(Faces&, BSTR*)>;
    const std::pair<const char*, TextOperation> operations[] = {
        {"GetDisplayName", [](Faces& f, BSTR* out) { return f.expert->GetDisplayName(out); }},
        {"GetVersion", [](Faces& f, BSTR* out) { return f.expert->GetVersion(out); }},
        {"GetId", [](Faces& f, BSTR* out) { return f.expert->GetId(out); }},
        {"RunDiagnostic",
         [](Faces& f, BSTR* out) { return f.diagnostic->RunDiagnostic(kSlot, 0, out); }},
        {"GetDiagnosticReport",
         [](Faces& f, BSTR* out) { return f.diagnostic->GetDiagnosticReport(kSlot, out); }},
        {"BeginFirmwareUpdate",
         [](Faces& f, BSTR* out) { return f.firmware->BeginFirmwareUpdate(kSlot, 0, 0, out); }},
        {"GetFirmwareUpdateStatus",
         [](Faces& f, BSTR* out) {
             uint32_t state = 77;
             const HRESULT result =
                 f.firmware->GetFirmwareUpdateStatus(kSlot, &state, nullptr, out);
             // The state is a number and could have been stored, but it must stay at 77: the text
             // is converted before anything is written.
             EXPECT_EQ(state, 77u);
             return result;
         }},
    };
    for (const char* text : invalid) {
        // All text sources get the same bad string, so each operation meets it whichever member it
        // reads.
        m_script.displayName = m_script.version = m_script.id = m_script.text = text;
        m_script.items = {text};
        for (const auto& [operation, run] : operations) {
            BSTR out = untouched<OLECHAR>();
            EXPECT_EQ(run(m_faces, &out), E_FAIL) << operation;
            EXPECT_EQ(out, untouched<OLECHAR>()) << operation;
        }
        IcxSysEnumStringList* names = untouched<IcxSysEnumStringList>();
        // One name that cannot be converted fails the whole listing; the host does not get a
        // shorter list without notice.
        EXPECT_EQ(m_faces.expert->EnumItemNames(&names, 0), E_FAIL);
        EXPECT_EQ(names, untouched<IcxSysEnumStringList>());
    }
}

// ---- Failures of the expert

TEST_F(AdapterTest, TheExpertTranslatesTheDriverFailuresItKnowsAndTheGuardMapsTheRest)
{
    m_script.items = {"Slot2"};
    struct Case {
        const char* what;
        std::function<void()> raise;
        HRESULT result;
    };
    // The first case is a driver failure that the expert recognises and translates. The others
    // show the mapping for everything else: exceptions and codes that carry a result keep it,
    // running out of memory has its own code, and the rest, even a thrown int, ends as E_FAIL, so
    // that no exception crosses the COM boundary.
    const Case cases[] = {
        {"driver status", [] { QVERR_THROW(-388804); }, CX_E_DEVICE_NOT_PRESENT},
        {"framework exception", [] { CONFIXCPP_THROW(confixcpp::UriUnauthorizedException); },
         CX_E_URI_UNAUTHORIZED},
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"standard exception", [] { throw std::logic_error("x"); }, E_FAIL},
        {"thrown code", [] { confixcpp::throwResult(E_ACCESSDENIED); }, E_ACCESSDENIED},
        {"something else", [] { throw 7; }, E_FAIL},
    };
    for (const Case& c : cases) {
        m_script.raise = [&](const Call&) { c.raise(); };
        IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
        EXPECT_EQ(m_faces.expert->GetItemPropertyBag(kSlot, &bag), c.result) << c.what;
        // Whatever the kind of failure, the out pointer no longer holds the marker, so a caller
        // can test it for null.
        EXPECT_EQ(bag, nullptr) << c.what;
    }
}

} // namespace
} // namespace adaptertest
