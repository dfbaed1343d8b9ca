// kylcfg run in the test's own process, as main runs it, over the simulated system, whose control
// interface makes a driver call fail: what a person sees when the expert cannot list its items at
// all, or cannot build one item's bag. And the command line kylcfg parses held to its manual, from
// which its help, manual page and completion are written.
#include "manual.h"
#include "program.h"

#include <qvkylsim/control.h>

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include "watchdog.h"

#include <set>
#include <sstream>

namespace kylcfg {
namespace {

constexpr uint32_t kAttrKind = 0x1006700;
constexpr uint32_t kAttrHostText = 0x2006C00;
constexpr int32_t kSoftwareFault = -388801;

struct tRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class KylcfgProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK); }
    void TearDown() override { qvkylsim_reset(); }

    static tRun run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "kylcfg");
        tRun result;
        qvtest::finishesWithin(
            [&] {
                std::ostringstream out;
                std::ostringstream err;
                std::istringstream in;
                result.exitCode = runProgram(arguments, {out, err, in});
                result.out = out.str();
                result.err = err.str();
            },
            "kylcfg");
        return result;
    }

    static uint32_t handleOf(const char* name)
    {
        uint32_t handle = 0;
        EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
        return handle;
    }

    // The link manager's reads of one attribute of one device answer a failure.
    static void failAttributeReads(const char* function, uint32_t handle, uint32_t attribute)
    {
        QvKylSimArgumentMatch match{};
        match.mask = (1u << 1) | (1u << 2);
        match.value[1] = handle;
        match.value[2] = attribute;
        ASSERT_EQ(qvkylsim_injectStatusWhere(function, &match, kSoftwareFault, 0, QVKYLSIM_ALWAYS),
                  QVKYLSIM_OK);
    }
};

TEST_F(KylcfgProgramTest, AListingThatFailsNamesTheCallAndTheDeviceTheDriverAnsweredAbout)
{
    const uint32_t switchbox = handleOf("Switchbox-0");
    failAttributeReads("kylManager_getDeviceAttributeI32", switchbox, kAttrKind);
    char device[96];
    std::snprintf(device, sizeof device, "for device %u, attribute 0x1006700 ", switchbox);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"show", "--all"}}) {
        const tRun result = run(command);
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("kylcfg " + command.front() +
                                       ": EnumItemNames answered 0x80004005 E_FAIL: ",
                                   0),
                  0u)
            << result.err;
        EXPECT_NE(result.err.find("the expert could not list its items: the link manager's "
                                  "kylManager_getDeviceAttributeI32 answered -388801 "),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(device), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST_F(KylcfgProgramTest, AListOfDevicesThatCannotBeReadIsNamedAsSuch)
{
    ASSERT_EQ(
        qvkylsim_injectStatus("kylManager_getDeviceHandles", kSoftwareFault, 0, QVKYLSIM_ALWAYS),
        QVKYLSIM_OK);
    const tRun result = run({"list"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("EnumItemNames answered 0x80004005 E_FAIL"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("kylManager_getDeviceHandles answered -388801 for the list of "
                              "devices"),
              std::string::npos)
        << result.err;
}

TEST_F(KylcfgProgramTest, OneItemWhoseBagFailsIsMarkedAndTheOthersAreListed)
{
    failAttributeReads("kylManager_getDeviceAttributeUTF8", handleOf("HostCard-1"), kAttrHostText);
    const tRun result = run({"list", "--names"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, "KX16-0\nSwitchbox-0\nSystemController-0\n");
    EXPECT_EQ(result.err, "kylcfg list: GetItemPropertyBag of HostCard-1 answered 0x80004005 "
                          "E_FAIL: the expert or a driver library failed\n");
    // The same items, another time, without the fault.
    ASSERT_EQ(qvkylsim_clearInjectedStatus(nullptr), QVKYLSIM_OK);
    const tRun healed = run({"list", "--names"});
    EXPECT_EQ(healed.exitCode, 0);
    EXPECT_EQ(healed.out, "HostCard-1\nKX16-0\nSwitchbox-0\nSystemController-0\n");
}

// Every option of the command line is in the manual, and every option of the manual on the
// command line: the help, the manual page and the completion describe what kylcfg takes.
TEST(KylcfgCommandLine, TakesWhatItsManualDescribes)
{
    CLI::App app;
    describeCommandLine(app);
    const qvtool::tToolText& manual = kylcfgManual();
    const auto namesOf = [](const std::vector<qvtool::tOptionText>& options) {
        std::set<std::string> names;
        for (const qvtool::tOptionText& option : options)
            for (const std::string& name : option.allNames())
                names.insert(name);
        return names;
    };
    const auto parsedNames = [](const CLI::App* command) {
        std::set<std::string> names;
        for (const CLI::Option* option : command->get_options()) {
            for (const std::string& name : option->get_snames())
                names.insert("-" + name);
            for (const std::string& name : option->get_lnames())
                names.insert("--" + name);
        }
        return names;
    };
    EXPECT_EQ(parsedNames(&app), namesOf(manual.globalOptions));
    std::set<std::string> commands;
    for (const CLI::App* command : app.get_subcommands({})) {
        commands.insert(command->get_name());
        std::set<std::string> documented = namesOf(manual.command(command->get_name()).options);
        documented.insert({"-h", "--help"});
        EXPECT_EQ(parsedNames(command), documented) << command->get_name();
    }
    const std::vector<std::string> names = manual.commandNames();
    EXPECT_EQ(commands, std::set<std::string>(names.begin(), names.end()));
}

} // namespace
} // namespace kylcfg
