/*
 * Raises each class of the family through the macro and checks the text, code and origin seen by a
 * handler that catches a base class by reference.
 */
#include "qv/dsc/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace qv::dsc::exception {
namespace {

struct Case {
    const char* name;
    // The throw is wrapped in a callable because the macro takes a class name, which a table
    // cannot hold as a value.
    std::function<void()> raise;
    const char* what;
    uint32_t code;
};

TEST(DscException, EachClassHasItsTextAndCode)
{
    const Case cases[] = {
        {"Exception", [] { QV_DSC_THROW(Exception); }, "unspecified exception", 0xFFFFFFFF},
        {"OutOfRange", [] { QV_DSC_THROW(OutOfRange); }, "Out of range", 0x8ABC7007},
        {"InvalidArgument", [] { QV_DSC_THROW(InvalidArgument); }, "Invalid argument(s)",
         0x8ABC700F},
        {"InitializationFailure", [] { QV_DSC_THROW(InitializationFailure); },
         "Initialization failed", 0x8ABC7010},
        {"BufferOverflow", [] { QV_DSC_THROW(BufferOverflow); }, "Buffer overflowed", 0x8ABC7017},
        {"InvalidSequence", [] { QV_DSC_THROW(InvalidSequence); }, "Invalid UTF8 encoding sequence",
         0x8ABC7030},
    };
    for (const Case& c : cases) {
        // Caught as the family's base, as the property values catch them, and through the
        // standard base, as the host boundary does.
        try {
            c.raise();
            // Reached only if nothing was thrown; the failure is recorded and the loop goes on to
            // the next class.
            ADD_FAILURE() << c.name << " was not thrown";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.what) << c.name;
            EXPECT_EQ(e.code(), c.code) << c.name;
            // The standard base has no code(), so only the text can be compared through it.
            const std::exception& standard = e;
            EXPECT_STREQ(standard.what(), c.what) << c.name;
        }
    }
}

TEST(DscException, CarriesTheRaisingFileAndLine)
{
    uint32_t line = 0;
    try {
        // The throw must stay on the very next line, or the expected number no longer matches.
        line = __LINE__ + 1;
        QV_DSC_THROW(OutOfRange);
    } catch (const Exception& e) {
        EXPECT_EQ(e.line(), line);
        const std::string file = e.file();
        EXPECT_NE(file.find("exception_test.cpp"), std::string::npos) << file;
    }
    EXPECT_NE(line, 0u);
}

} // namespace
} // namespace qv::dsc::exception
