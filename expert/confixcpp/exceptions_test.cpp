/*
 * Checks that each exception class, raised through CONFIXCPP_THROW, keeps its exact type, result
 * code and raising site. A table pairs each class with an instantiation of one raising template,
 * which returns what its handler saw as plain values for the test to compare. A second test
 * catches through std::exception instead.
 */
#include "confixcpp/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

using namespace confixcpp;

struct Raised {
    bool exactClass = false;
    int32_t code = 0;
    std::string statusText;
    std::string what;
    int line = 0;
};

// Raises E the way the expert's code does and records what a handler sees.
template <typename E> Raised raise()
{
    int line = 0;
    try {
        // The macro must stay on the very next line, since the recorded site is compared with this
        // number.
        line = __LINE__ + 1;
        CONFIXCPP_THROW(E);
    } catch (const HResultException& e) {
        // Through a reference to a polymorphic class, typeid gives the thrown object's own type,
        // so a plain HResultException would not match.
        return {typeid(e) == typeid(E), e.code(), e.statusText(), e.what(), line};
    }
    // Reached only if nothing was thrown; exactClass is then false and the test fails.
    return {};
}

std::string siteJson(int line)
{
    return R"({"file":"expert/confixcpp/exceptions_test.cpp","line":)" + std::to_string(line) +
           R"(,"component":"qvkylcfe"})";
}

struct Case {
    const char* name;
    Raised (*raise)();
    // Unsigned, because codes such as 0x80004001 exceed int32_t and would be a narrowing error in
    // the table's braces.
    uint32_t code;
};

const Case kFamily[] = {
    {"NotImplException", &raise<NotImplException>, 0x80004001},
    {"FailException", &raise<FailException>, 0x80004005},
    {"UnexpectedException", &raise<UnexpectedException>, 0x8000FFFF},
    {"InvalidArgException", &raise<InvalidArgException>, 0x80070057},
    {"UriUnauthorizedException", &raise<UriUnauthorizedException>, 0x8004037D},
    {"FirmwareWrongStateException", &raise<FirmwareWrongStateException>, 0x80040385},
    {"FirmwareBadImageException", &raise<FirmwareBadImageException>, 0x80040387},
    {"FirmwareOlderVersionException", &raise<FirmwareOlderVersionException>, 0x80040389},
    {"RefreshPendingException", &raise<RefreshPendingException>, 0x80040377},
    {"ItemNotExistException", &raise<ItemNotExistException>, 0x80040375},
};

TEST(ExceptionFamily, EachClassCarriesItsCodeAndTheRaisingSite)
{
    for (const Case& c : kFamily) {
        const Raised raised = c.raise();
        EXPECT_TRUE(raised.exactClass) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(raised.code), c.code) << c.name;
        EXPECT_EQ(raised.statusText, siteJson(raised.line)) << c.name;
        EXPECT_EQ(raised.what, "") << c.name;
    }
}

TEST(ExceptionFamily, CaughtAsStandardException)
{
    try {
        CONFIXCPP_THROW(ItemNotExistException);
    } catch (const std::exception& e) {
        const auto* asResult = dynamic_cast<const HResultException*>(&e);
        ASSERT_NE(asResult, nullptr);
        EXPECT_EQ(asResult->code(), CX_E_ITEM_NOT_EXIST);
        EXPECT_STREQ(e.what(), "");
    }
}

} // namespace
