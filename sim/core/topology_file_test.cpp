// A topology file is read, refused with its own name, and watched: a change while the process
// runs is a chassis change.
#include "sim_test_support.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace qvsim::test {
namespace {

using namespace qvqpxi_api;

// Gives each test a directory of its own and a file name inside it. The file itself does not exist
// until the test calls write.
class TopologyFileTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        std::random_device random;
        // The random part keeps test processes that run at the same time out of each other's
        // directories.
        m_directory =
            std::filesystem::temp_directory_path() / ("qvkylsim-test-" + std::to_string(random()));
        std::filesystem::create_directories(m_directory);
        m_file = m_directory / "topology.json";
    }

    void TearDown() override
    {
        SimTest::TearDown();
        // With an error code remove_all reports a failed removal there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    void write(const std::string& text)
    {
        // Truncating makes a second write replace the first. The stream closes when the function
        // returns, so the text has left its buffer before the test goes on.
        std::ofstream file(m_file, std::ios::binary | std::ios::trunc);
        file << text;
    }

    std::string fileName() const
    {
        const std::u8string name = m_file.u8string();
        return std::string(name.begin(), name.end());
    }

    std::filesystem::path m_directory;
    std::filesystem::path m_file;
};

const char* const kOneDevice = R"({"devices": [{"kind": 12, "name": "First"}]})";
const char* const kTwoDevices =
    R"({"devices": [{"kind": 12, "name": "First"}, {"kind": 1, "name": "Second"}]})";

TEST_F(TopologyFileTest, LoadsTheFile)
{
    write(kOneDevice);
    ASSERT_EQ(qvkylsim_loadTopologyFile(fileName().c_str()), QVKYLSIM_OK) << topologyError();
    LinkSession link;
    EXPECT_EQ(deviceHandles(*link).size(), 1u);
}

TEST_F(TopologyFileTest, RefusalNamesTheFile)
{
    // The value of "kind" is missing on the third line; the closing brace found in its place is
    // the 14th character there, hence 3:14 below.
    write("{\n  \"devices\": [\n    {\"kind\": }\n  ]\n}\n");
    EXPECT_EQ(qvkylsim_loadTopologyFile(fileName().c_str()), QVKYLSIM_E_TOPOLOGY_REFUSED);
    EXPECT_EQ(topologyError().rfind(fileName() + ":3:14: ", 0), 0u) << topologyError();

    // Without a file there is no position to name, so the message has only the file name and the
    // reason.
    std::filesystem::remove(m_file);
    EXPECT_EQ(qvkylsim_loadTopologyFile(fileName().c_str()), QVKYLSIM_E_TOPOLOGY_REFUSED);
    EXPECT_EQ(topologyError(), fileName() + ": the file does not exist");
}

TEST_F(TopologyFileTest, ChangeOfTheFileInvalidatesSessionsAndIsRead)
{
    write(kOneDevice);
    ASSERT_EQ(qvkylsim_loadTopologyFile(fileName().c_str()), QVKYLSIM_OK);
    TestStatus status;
    const uintptr_t session = qvqpxi_openPXISession(0, status.record());
    LinkSession link;
    const uint32_t first = deviceHandles(*link).at(0);

    // The new text is longer than the old one, so the watch sees a change by size even if the
    // modification time is too coarse to differ.
    write(kTwoDevices);
    // The wait looks at the file while it blocks; the limit only keeps a broken watch from
    // hanging the test.
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(session, 60000, status.record()),
              kQpxiFlagInvalidated);
    // The link session opened before the change sees the new list without being reopened, and the
    // device that was there before keeps its handle.
    const std::vector<uint32_t> handles = deviceHandles(*link);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0], first);
    qvqpxi_close(session);
}

TEST_F(TopologyFileTest, FileThatAppearsLaterIsRead)
{
    // The load is refused because nothing has been written yet, but the path must stay watched for
    // the wait below to end.
    EXPECT_EQ(qvkylsim_loadTopologyFile(fileName().c_str()), QVKYLSIM_E_TOPOLOGY_REFUSED);
    TestStatus status;
    const uintptr_t session = qvqpxi_openPXISession(0, status.record());
    write(kOneDevice);
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(session, 60000, status.record()),
              kQpxiFlagInvalidated);
    // Reading the file successfully also clears the message left by the earlier refusal.
    EXPECT_EQ(topologyError(), "");
    LinkSession link;
    EXPECT_EQ(deviceHandles(*link).size(), 1u);
    qvqpxi_close(session);
}

} // namespace
} // namespace qvsim::test
