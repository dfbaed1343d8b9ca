// The shipped library in a directory that lacks one driver library: the program runs from a copy
// of itself beside every library but the one the environment variable QV_ABSENT_LIBRARY names
// ("qvkylmgr", "qvpcibrd", "qvcpcie" or "qvqpxi"). Without the chassis query library the expert
// serves and its worker ends quietly; without any other, Initialize fails and leaves nothing.
#include "expert_host.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace e2e;

namespace {

std::string absentLibrary()
{
    const char* name = std::getenv("QV_ABSENT_LIBRARY");
    return name != nullptr ? name : "";
}

class ExpertMissingLibraryTest : public ExpertHostTest {
protected:
    void SetUp() override
    {
        ExpertHostTest::SetUp();
        const std::string absent = absentLibrary();
        ASSERT_TRUE(absent == "qvkylmgr" || absent == "qvpcibrd" || absent == "qvcpcie" ||
                    absent == "qvqpxi")
            << "QV_ABSENT_LIBRARY names no driver library: \"" << absent << "\"";
    }
};

} // namespace

TEST_F(ExpertMissingLibraryTest, OnlyTheChassisQueryLibraryMayBeMissing)
{
    RecordingSink sink; // outlives the adapter, which holds it to the end
    Faces faces(newExpert());
    ASSERT_EQ(faces.plugPlay->SetNotificationSink(&sink), S_OK);
    const HRESULT answer = faces.expert->Initialize();

    if (absentLibrary() != "qvqpxi") {
        // No expert: the missing library is a failed load, E_FAIL at the host.
        EXPECT_EQ(answer, E_FAIL);
        BSTR version = nullptr;
        EXPECT_EQ(faces.expert->GetVersion(&version), E_UNEXPECTED);
        expectNothingLeft();
        return;
    }

    ASSERT_EQ(answer, S_OK);
    // The worker ended by itself; the task queue's two threads serve on.
    expectThreads(2);
    EXPECT_EQ(callsOf("qvqpxi_openPXISession"), 0u);
    EXPECT_EQ(itemNames(faces.expert.Get()), kDefaultItems);
    for (const Wide& name : kDefaultItems) {
        const CQVComPtr<IcxSysPropertyBag> bag = bagOf(faces.expert.Get(), name.c_str());
        EXPECT_EQ(textOf(bag.Get(), kPropName), std::string(name.begin(), name.end()));
    }
    // A chassis change reaches nobody: a second Initialize runs the first expert's queue dry with
    // the sink still registered.
    ASSERT_EQ(qvkylsim_setChassisText(1, "Chassis 1, unseen"), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    ASSERT_EQ(faces.expert->Initialize(), S_OK);
    EXPECT_TRUE(sink.deliveries().empty());
    EXPECT_EQ(faces.expert->Shutdown(), S_OK);
    expectNothingLeft();
}
