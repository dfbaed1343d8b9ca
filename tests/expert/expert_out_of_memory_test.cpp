// Running out of memory in every host operation of the shipped library. For each operation the
// n-th allocation of the host's calling thread fails, for every n the operation reaches, each
// time on an adapter arranged afresh: the answer is E_OUTOFMEMORY or the operation's right answer
// (or E_FAIL where the host contract says so: a thread that cannot be made is a failed system
// call, and before an expert exists no code of the driver layer is translated); nothing more is
// left open in the simulated libraries; and the same operation, made again without a failure,
// gives the right answer, so the expert's state came through. LeakSanitizer sees the rest.
//
// The simulated driver libraries allocate as usual (their memory is theirs, not the expert's),
// and so do the host's own objects. The failure follows operator new of the host's thread, which
// a Linux library shares with its program; a Windows library has its own runtime, so there the
// sweep finds nothing to refuse and says so.
#include "expert_firmware_host.h"

#include "confixcpp/testing/test_binary_image.h"

#include <failing_allocator.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace e2e;
using adaptertest::RecordingReceiver;
using adaptertest::referencesOf;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

QvKylSimOpenCounts openCountsNow()
{
    QvKylSimOpenCounts counts{};
    EXPECT_EQ(qvkylsim_getOpenCounts(&counts), QVKYLSIM_OK);
    return counts;
}

// What the driver libraries hold open for the expert, but for the worker's chassis session,
// which it may be opening at any moment.
void expectSameOpens(const QvKylSimOpenCounts& now, const QvKylSimOpenCounts& before)
{
    EXPECT_EQ(now.linkManagerSessions, before.linkManagerSessions);
    EXPECT_EQ(now.bridgeSessions, before.bridgeSessions);
    EXPECT_EQ(now.bridgeOpens, before.bridgeOpens);
    EXPECT_EQ(now.cabledPcieSessions, before.cabledPcieSessions);
    EXPECT_EQ(now.cabledPcieDeviceOpens, before.cabledPcieDeviceOpens);
}

// One adapter as a host holds it, arranged for the operation of a case, and what the operation
// handed out. The sink and the receiver outlive the adapter, which may hold references to them.
struct Host {
    RecordingSink sink;
    RecordingReceiver receiver;
    std::optional<Faces> faces;
    CQVComPtr<IcxSysExpert> created;
    CQVComPtr<IcxSysEnumStringList> names;
    CQVComPtr<IcxSysPropertyBag> bag;
    BSTR text = nullptr;
    uint32_t state = 0;
    uint32_t percent = 0;
    std::string token;
    Wide wideToken;
    ImageReference image;
    // How many notices the operation's deferred update has brought so far.
    std::size_t notices = 0;

    ~Host() { forget(); }

    IcxSysExpert& expert() { return *faces->expert.Get(); }
    IcxSysExpertFirmware& firmware() { return *faces->firmware.Get(); }

    // Drops what the operation handed out, before it is made again.
    void forget()
    {
        created.Reset();
        names.Reset();
        bag.Reset();
        SysFreeString(text);
        text = nullptr;
    }

    // Takes the adapter down as a host does; then nothing may be left.
    void finish()
    {
        forget();
        if (faces) {
            EXPECT_EQ(expert().Shutdown(), S_OK);
            faces->release();
            faces.reset();
        }
        experttest::expectNothingLeft();
    }
};

// Arrangements, made while allocations succeed.

void adapterOnly(Host& host)
{
    host.faces.emplace(newExpert());
}

void serving(Host& host)
{
    adapterOnly(host);
    ASSERT_EQ(host.expert().Initialize(), S_OK);
}

// Serving, with the items listed (the cache loaded) but no bag built.
void listed(Host& host)
{
    serving(host);
    IcxSysEnumStringList* names = nullptr;
    ASSERT_EQ(host.expert().EnumItemNames(&names, 0), S_OK);
    ASSERT_EQ(takeNames(names), kDefaultItems);
}

void listedWithSink(Host& host)
{
    listed(host);
    ASSERT_EQ(host.faces->plugPlay->SetNotificationSink(&host.sink), S_OK);
}

// Listed, with every bag built and a sink registered.
void builtWithSink(Host& host)
{
    listedWithSink(host);
    RecordingReceiver receiver;
    ASSERT_EQ(host.expert().GetAllItemPropertyBags(&receiver), S_OK);
}

void tokenIssued(Host& host)
{
    listed(host);
    host.token = issueToken(host.firmware());
    ASSERT_FALSE(host.token.empty());
    host.wideToken = cachetest::wide(host.token);
    host.image.reset(TestBinaryImage::Make(packageNewerThanTheCard()));
}

// The right answers.

// One expert serves, with all its items.
void expectServing(Host& host)
{
    IcxSysEnumStringList* names = nullptr;
    EXPECT_EQ(host.expert().EnumItemNames(&names, 0), S_OK);
    EXPECT_EQ(takeNames(names), kDefaultItems);
    EXPECT_EQ(openCountsNow().linkManagerSessions, 1u);
}

// What each item's bag shows besides its name: something that only its own build writes.
void expectItemBag(IcxSysPropertyBag* bag, const Wide& name)
{
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(textOf(bag, kPropName), std::string(name.begin(), name.end()));
    EXPECT_EQ(textOf(bag, kPropVendor), "Quorvix");
    if (name == kKx16) {
        EXPECT_EQ(textOf(bag, kPropFirmwareVersion), "26.3.0f238");
    }
    if (name == kSwitchbox) {
        EXPECT_EQ(textOf(bag, kPropChassisText).rfind("Chassis 1: ", 0), 0u);
    }
    if (name == kSystemController) {
        uint32_t bus = 0;
        EXPECT_EQ(bag->GetULong(kPropPciBus, &bus), S_OK);
        EXPECT_EQ(bus, 0x1Cu);
    }
}

HRESULT getBag(Host& host, const OLECHAR* name)
{
    return host.expert().GetItemPropertyBag(name, host.bag.Put());
}

template <const OLECHAR* const* kName> void expectBagOf(Host& host)
{
    expectItemBag(host.bag.Get(), *kName);
}

void expectAllItemNames(Host& host)
{
    EXPECT_EQ(takeNames(host.names.Detach()), kDefaultItems);
}

void expectAText(Host& host)
{
    EXPECT_NE(host.text, nullptr);
}

struct Case {
    const char* operation;
    void (*arrange)(Host&);
    // Makes the call; allocates nothing of the host's own.
    HRESULT (*call)(Host&);
    // The answer of a call that ran out of nothing, and a look at what it handed out.
    HRESULT right;
    void (*expectHandedOut)(Host&);
    // What a call that ran out of memory may answer besides E_OUTOFMEMORY: E_FAIL where a thread
    // was to be made (a thread that cannot be had is a failed system call), and before an expert
    // exists, when no code of the driver layer is translated yet.
    HRESULT alsoOutOfMemory = E_OUTOFMEMORY;
};

const Case kCases[] = {
    {"the export", [](Host&) {},
     [](Host& host) {
         IcxSysExpert* made = nullptr;
         const HRESULT answer = ExpertLibrary::instance().create()(&made);
         host.created = CQVComPtr<IcxSysExpert>::Adopt(made);
         return answer;
     },
     S_OK,
     [](Host& host) {
         ASSERT_NE(host.created.Get(), nullptr);
         EXPECT_EQ(referencesOf(host.created.Get()), 1u);
     }},
    {"Initialize", adapterOnly, [](Host& host) { return host.expert().Initialize(); }, S_OK,
     expectServing, E_FAIL},
    // A replacement that cannot be built leaves the expert that serves.
    {"Initialize replacing an expert", listed,
     [](Host& host) { return host.expert().Initialize(); }, S_OK, expectServing, E_FAIL},
    {"EnumItemNames, the first", serving,
     [](Host& host) { return host.expert().EnumItemNames(host.names.Put(), 0); }, S_OK,
     expectAllItemNames},
    {"EnumItemNames", listed,
     [](Host& host) { return host.expert().EnumItemNames(host.names.Put(), 0); }, S_OK,
     expectAllItemNames},
    {"GetItemPropertyBag, the PCIe-KX16", listed, [](Host& host) { return getBag(host, kKx16); },
     S_OK, expectBagOf<&kKx16>},
    {"GetItemPropertyBag, a host card", listed, [](Host& host) { return getBag(host, kHostCard); },
     S_OK, expectBagOf<&kHostCard>},
    {"GetItemPropertyBag, the switchbox", listed,
     [](Host& host) { return getBag(host, kSwitchbox); }, S_OK, expectBagOf<&kSwitchbox>},
    {"GetItemPropertyBag, the system controller", listed,
     [](Host& host) { return getBag(host, kSystemController); }, S_OK,
     expectBagOf<&kSystemController>},
    {"GetItemPropertyBag of a built bag", builtWithSink,
     [](Host& host) { return getBag(host, kKx16); }, S_OK, expectBagOf<&kKx16>},
    {"GetAllItemPropertyBags", listed,
     [](Host& host) {
         host.receiver.keepBags();
         return host.expert().GetAllItemPropertyBags(&host.receiver);
     },
     S_OK,
     [](Host& host) {
         const std::vector<IcxSysPropertyBag*>& kept = host.receiver.kept();
         ASSERT_EQ(kept.size(), kDefaultItems.size());
         for (std::size_t i = 0; i < kept.size(); ++i)
             expectItemBag(kept[i], kDefaultItems[i]);
         host.receiver.releaseKept();
     }},
    {"GetItemAttributes", listed,
     [](Host& host) {
         static const uint32_t tags[] = {kPropChassisText, kPropName};
         return host.expert().GetItemAttributes(kSwitchbox, 2, tags, FALSE, host.bag.Put());
     },
     S_OK, expectBagOf<&kSwitchbox>},
    // The deferred update runs on a queue thread; the host learns of its end by a notice.
    {"GetItemAttributes, deferred", listedWithSink,
     [](Host& host) {
         static const uint32_t tag = kPropChassisText;
         return host.expert().GetItemAttributes(kSwitchbox, 1, &tag, TRUE, host.bag.Put());
     },
     CX_E_REFRESH_PENDING,
     [](Host& host) {
         EXPECT_EQ(host.bag.Get(), nullptr);
         ++host.notices;
         ASSERT_TRUE(host.sink.waitFor(host.notices));
         EXPECT_EQ(host.sink.deliveries().back().names, std::vector<Wide>{kSwitchbox});
         // A replacing Initialize runs the old expert's queue dry with the sink still there: a
         // call that ran out of memory queued nothing.
         ASSERT_EQ(host.expert().Initialize(), S_OK);
         EXPECT_EQ(host.sink.deliveries().size(), host.notices);
     }},
    {"RunDiagnostic", listed,
     [](Host& host) { return host.faces->diagnostic->RunDiagnostic(kKx16, 0, &host.text); }, S_OK,
     expectAText},
    {"RunDiagnostic with a flag the card ignores", listed,
     [](Host& host) { return host.faces->diagnostic->RunDiagnostic(kKx16, 1, &host.text); },
     CX_S_DIAG_FLAG_IGNORED, expectAText},
    {"BeginFirmwareUpdate", listed,
     [](Host& host) { return host.firmware().BeginFirmwareUpdate(kKx16, FALSE, 0, &host.text); },
     S_OK, [](Host& host) { EXPECT_EQ(SysStringLen(host.text), 38u); }},
    // The update's thread is made here.
    {"UpdateFirmware", tokenIssued,
     [](Host& host) {
         return host.firmware().UpdateFirmware(kKx16, host.wideToken.c_str(), FALSE, OLESTR(""),
                                               host.image.get());
     },
     S_OK,
     [](Host& host) { EXPECT_EQ(pollUntilTheUpdateEnds(host.firmware()), kFwStateSucceeded); },
     E_FAIL},
    {"GetFirmwareUpdateStatus", listed,
     [](Host& host) {
         return host.firmware().GetFirmwareUpdateStatus(kKx16, &host.state, &host.percent,
                                                        &host.text);
     },
     S_OK,
     [](Host& host) {
         EXPECT_EQ(host.state, kFwStateIdle);
         EXPECT_EQ(host.percent, kFwPercentDone);
         EXPECT_NE(host.text, nullptr);
     }},
    {"SetNotificationSink", serving,
     [](Host& host) { return host.faces->plugPlay->SetNotificationSink(&host.sink); }, S_OK,
     [](Host& host) { EXPECT_EQ(host.sink.references(), 2u); }},
    {"Shutdown", builtWithSink, [](Host& host) { return host.expert().Shutdown(); }, S_OK,
     [](Host& host) {
         EXPECT_EQ(host.sink.references(), 1u);
         experttest::expectNothingLeft();
     }},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.operation;
}

// Whether the library's allocations on the host's thread come from the program's operator new.
bool libraryUsesTheProgramsAllocator()
{
    static const bool uses = [] {
        IcxSysExpert* made = nullptr;
        bool refused = false;
        {
            const qvtest::ScopedAllocationFailure failing(0);
            static_cast<void>(ExpertLibrary::instance().create()(&made));
            refused = failing.failed();
        }
        if (made != nullptr) made->Release();
        return refused;
    }();
    return uses;
}

class ExpertOutOfMemoryTest : public ExpertHostTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ExpertHostTest::SetUp();
        if (!libraryUsesTheProgramsAllocator())
            GTEST_SKIP() << "the library does not share the program's allocator";
        ASSERT_EQ(qvkylsim_setDriverCallHooks(&qvtest::pauseAllocationFailure,
                                              &qvtest::resumeAllocationFailure),
                  QVKYLSIM_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(qvkylsim_setDriverCallHooks(nullptr, nullptr), QVKYLSIM_OK);
        ExpertHostTest::TearDown();
    }
};

} // namespace

TEST_P(ExpertOutOfMemoryTest, EveryAllocationThatFailsIsOutOfMemoryAndTheStateComesThrough)
{
    const Case& c = GetParam();
    for (long allowed = 0;; ++allowed) {
        SCOPED_TRACE(testing::Message() << c.operation << ", allocation " << allowed << " fails");
        Host host;
        c.arrange(host);
        if (HasFatalFailure()) return;
        const QvKylSimOpenCounts arranged = openCountsNow();
        HRESULT answer = S_OK;
        bool refused = false;
        {
            const qvtest::ScopedAllocationFailure failing(allowed);
            answer = c.call(host);
            refused = failing.failed();
        }
        if (!refused) {
            EXPECT_EQ(answer, c.right) << std::hex << answer;
            c.expectHandedOut(host);
            host.finish();
            break;
        }
        if (answer == c.right) {
            // Memory that the operation could do without.
            c.expectHandedOut(host);
        } else {
            EXPECT_TRUE(answer == E_OUTOFMEMORY || answer == c.alsoOutOfMemory)
                << std::hex << answer;
            // Nothing more is open than before the call.
            expectSameOpens(openCountsNow(), arranged);
            host.forget();
            EXPECT_EQ(c.call(host), c.right);
            c.expectHandedOut(host);
        }
        host.finish();
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(HostOperations, ExpertOutOfMemoryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* c = info.param.operation; *c != 0; ++c)
                                 if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                                     (*c >= '0' && *c <= '9'))
                                     name += *c;
                             return name;
                         });
