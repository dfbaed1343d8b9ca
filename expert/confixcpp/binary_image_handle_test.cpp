/*
 * Drives the handle over a scripted image object, once for a plain read and once for each of seven
 * results, to pin which of them throw and what the exception carries.
 */
#include "confixcpp/binary_image_handle.h"

#include "confixcpp/hresult_exception.h"
#include "confixcpp/testing/test_binary_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using confixcpp::BinaryImageHandle;
using confixcpp::HResultException;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

TEST(BinaryImageHandle, AnswersTheImagesSizeAndBytesAndTakesNoReference)
{
    const ImageReference image(TestBinaryImage::Make("FileCRC::1\r\n"));
    const BinaryImageHandle handle(*image);
    // Seven letters, two colons, a digit, CR and LF make 12 bytes; a terminating NUL is not
    // counted.
    EXPECT_EQ(handle.GetSize(), 12u);
    const uint8_t* data = handle.GetData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 12), "FileCRC::1\r\n");
    // The handle is still in scope, so a reference taken by it would show as 2 here.
    EXPECT_EQ(image->life()->references, 1u);
}

// Whatever the object answers, a failure is thrown with that very result, a success (S_FALSE
// too) hands over the value; the exception names the handle's own place.
TEST(BinaryImageHandle, AFailingCallIsThrownWithTheObjectsOwnResult)
{
    const HRESULT kAnswers[] = {S_OK,
                                S_FALSE,
                                E_FAIL,
                                E_ACCESSDENIED,
                                E_OUTOFMEMORY,
                                HRESULT(0x80030001),
                                HRESULT(0x8004037F)};
    for (const HRESULT answer : kAnswers) {
        SCOPED_TRACE(testing::Message() << std::hex << answer);
        const ImageReference image(TestBinaryImage::Make("abc"));
        // Both calls get the same answer, so the loop below can expect the same outcome from
        // either.
        image->answerSize(answer);
        image->answerData(answer);
        const BinaryImageHandle handle(*image);
        // The try sits inside this loop, so a throw from GetSize does not keep GetData from being
        // tested.
        for (const bool size : {true, false}) {
            try {
                if (size)
                    EXPECT_EQ(handle.GetSize(), 3u);
                else
                    EXPECT_NE(handle.GetData(), nullptr);
                // Reached only when nothing was thrown: S_OK (0) and S_FALSE (1) pass, while
                // E_FAIL is negative and fails.
                EXPECT_GE(answer, 0) << "a failure went unnoticed";
            } catch (const HResultException& e) {
                EXPECT_LT(answer, 0);
                EXPECT_EQ(e.code(), answer);
                EXPECT_NE(std::string(e.statusText())
                              .find(R"("file":"expert/confixcpp/binary_image_handle.cpp")"),
                          std::string::npos)
                    << e.statusText();
            }
        }
    }
}

} // namespace
