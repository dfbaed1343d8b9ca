#include "module_loader.h"

#include "test_support/dynlib_test_support.h"

#include "failing_allocator.h"
#include "status/local_status.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

using namespace nQvKylConfixExpert_15_0;
using dynlib_test::jsonOf;
using dynlib_test::kTestEntryPoint;
using dynlib_test::kTestModule;
using dynlib_test::tCallCount;

namespace {

// Walks through a status text member by member: each expected member must come after the ones
// found before it.
class MemberReader {
public:
    explicit MemberReader(std::string text) : m_text(std::move(text)) {}

    // Finds "key": after the previous member and answers the text of its value up to the next
    // comma or closing brace (a string value without its quotes, still escaped); a failure when
    // absent.
    std::string next(std::string_view key)
    {
        const std::string quoted = "\"" + std::string(key) + "\":";
        const std::size_t at = m_text.find(quoted, m_position);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no member \"" << key << "\" after position " << m_position << " in "
                          << m_text;
            m_position = m_text.size();
            return {};
        }
        m_position = at + quoted.size();
        if (m_text[m_position] == '{') return "{";
        if (m_text[m_position] == '"') {
            std::size_t end = m_position + 1;
            while (end < m_text.size() && m_text[end] != '"')
                end += m_text[end] == '\\' ? 2 : 1;
            return m_text.substr(m_position + 1, end - m_position - 1);
        }
        const std::size_t end = m_text.find_first_of(",}", m_position);
        return m_text.substr(m_position, end - m_position);
    }

private:
    std::string m_text;
    std::size_t m_position = 0;
};

// Checks the members every loader failure has, in order, up to the "qvdynlib_debug" object.
void expectSiteAndDebug(MemberReader& members, const char* debug)
{
    EXPECT_EQ(members.next("error_constant"), "qvplaterr_invalidParameter");
    EXPECT_FALSE(members.next("file").empty());
    EXPECT_GT(std::atol(members.next("line").c_str()), 0);
    EXPECT_EQ(members.next("component"), "qvkylcfe");
    EXPECT_EQ(members.next("qvdynlib_debug"), "{");
    EXPECT_EQ(members.next("debug"), debug);
}

// Checks the "internal_error" object: the interface, the system's error number and its message.
// Message texts differ between systems, so only their presence is checked. Every system numbers a
// missing file; a missing entry point may come without a number (dlsym sets no errno).
enum class ErrorNumber { kNonZero, kAny };

void expectSystemDescription(MemberReader& members, ErrorNumber number)
{
    EXPECT_EQ(members.next("internal_error"), "{");
    EXPECT_EQ(members.next("api"), DYNLIB_TEST_SYSTEM_API);
    const std::string code = members.next("code");
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    if (number == ErrorNumber::kNonZero) {
        EXPECT_NE(std::strtoul(code.c_str(), nullptr, 10), 0u);
    }
    EXPECT_FALSE(members.next("string").empty());
}

} // namespace

TEST(ModuleLoader, MissingLibraryIsReportedWithItsPathAndTheSystemsDescription)
{
    // The second name shows that the path is reported in the caller's UTF-8 form.
    for (const char* name : {"qvnosuchdriver.dll", "qvnosuchdriver-\xC3\xA9\xF0\x9F\x94\x8C.dll"}) {
        qverr::LocalStatus local;
        qverr::Status& status = local.status();
        tModuleHandle module = nullptr;
        qvdynlib_load(module, name, status);
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);

        MemberReader members(jsonOf(status));
        expectSiteAndDebug(members, "failed to qvdynlib_load library");
        EXPECT_EQ(members.next("path"), name);
        expectSystemDescription(members, ErrorNumber::kNonZero);
    }
}

TEST(ModuleLoader, LoadsALibraryAndResolvesItsEntryPoint)
{
    // The second library is a copy of the first under a name outside ASCII, one character of it
    // beyond the basic plane: it is found only if the name reaches the system intact.
    for (const char* name :
         {kTestModule, "dynlibtestmodule-\xC3\xA9\xE6\xB0\xB4\xF0\x9F\x94\x8C.dll"}) {
        qverr::LocalStatus local;
        qverr::Status& status = local.status();
        tModuleHandle module = nullptr;
        qvdynlib_load(module, name, status);
        ASSERT_NE(module, nullptr) << name << ": " << jsonOf(status);
        EXPECT_EQ(status.code, 0);

        void* symbol = qvdynlib_getSymbol(module, kTestEntryPoint, status);
        ASSERT_NE(symbol, nullptr) << jsonOf(status);
        EXPECT_EQ(status.code, 0);
        EXPECT_GE(reinterpret_cast<tCallCount>(symbol)(), 1);

        qvdynlib_unload(module);
        EXPECT_EQ(module, nullptr);
        qvdynlib_unload(module); // a null handle is left alone
    }
}

TEST(ModuleLoader, MissingEntryPointIsReportedOnceWithItsName)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    ASSERT_NE(module, nullptr) << jsonOf(status);

    EXPECT_EQ(qvdynlib_getSymbol(module, "kylManager_initialize", status), nullptr);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
    MemberReader members(jsonOf(status));
    expectSiteAndDebug(members, "failed to get symbol");
    EXPECT_EQ(members.next("qvdynlib_symbol"), "kylManager_initialize");
    expectSystemDescription(members, ErrorNumber::kAny);

    // Later lookups on the same status, even of entry points that exist, answer null and leave
    // the first failure's description as it is.
    const std::string first = jsonOf(status);
    for (const char* name : {"kylManager_finalize", kTestEntryPoint}) {
        EXPECT_EQ(qvdynlib_getSymbol(module, name, status), nullptr) << name;
        EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
        EXPECT_EQ(jsonOf(status), first);
    }
    qvdynlib_unload(module);
}

TEST(ModuleLoader, StatusHoldingAnErrorLoadsNothing)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    using qverr::kPlatErrSystemCall;
    QVERR_SET(status, kPlatErrSystemCall);
    const std::string before = jsonOf(status);

    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    EXPECT_EQ(module, nullptr);
    qvdynlib_load(module, "qvnosuchdriver.dll", status);
    EXPECT_EQ(status.code, qverr::kPlatErrSystemCall);
    EXPECT_EQ(jsonOf(status), before);
}

// A warning counts as success: it neither stops a load nor survives a failure.
TEST(ModuleLoader, StatusHoldingAWarningStillLoads)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    QVERR_SET(status, 52005);

    tModuleHandle module = nullptr;
    qvdynlib_load(module, kTestModule, status);
    EXPECT_NE(module, nullptr) << jsonOf(status);
    EXPECT_EQ(status.code, 52005);
    EXPECT_NE(qvdynlib_getSymbol(module, kTestEntryPoint, status), nullptr) << jsonOf(status);
    qvdynlib_unload(module);

    qvdynlib_load(module, "qvnosuchdriver.dll", status);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
}

// Whichever allocation fails, the load fails cleanly: either the name could not be converted
// (memory full, nothing loaded) or the library is reported missing, with as much text as fitted.
TEST(ModuleLoader, OutOfMemoryWhileReportingAMissingLibrary)
{
    qvtest::forEachAllocationFailure(
        [] {
            qverr::LocalStatus local;
            qverr::Status& status = local.status();
            tModuleHandle module = nullptr;
            qvdynlib_load(module, "qvnosuchdriver.dll", status);
            EXPECT_EQ(module, nullptr);
            EXPECT_TRUE(status.code == qverr::qvplaterr_memoryFull ||
                        status.code == qverr::qvplaterr_invalidParameter)
                << status.code;
        },
        [](bool) {});
}
