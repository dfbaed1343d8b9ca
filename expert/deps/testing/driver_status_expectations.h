// What the driver wrappers' tests check in a status text: the members of its site, and the
// loader's account of a library or entry point that is missing.
#pragma once

#include "qvdynlib/test_support/loader_failure_expectations.h"
#include "status/exception.h"
#include "status/status.h"
#include "status/testing/status_json.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace driver_test {

using dynlib_test::expectMissingEntryPoint;
using dynlib_test::expectMissingLibrary;
using qverr::testing::expectSite;
using qverr::testing::Json;
using qverr::testing::jsonOf;
using qverr::testing::memberOf;

// Runs body, which must throw a qverr::Exception with code; answers its text as JSON (null when
// nothing or something else was thrown).
template <typename Body> Json thrownStatus(Body&& body, int32_t code)
{
    try {
        body();
        ADD_FAILURE() << "nothing thrown, expected " << code;
    } catch (const qverr::Exception& thrown) {
        EXPECT_EQ(thrown.code(), code) << thrown.what();
        // The same text through either base.
        EXPECT_STREQ(static_cast<const std::exception&>(thrown).what(),
                     static_cast<const qverr::ExceptionBase&>(thrown).what());
        return jsonOf(thrown.what());
    }
    return Json();
}

// body throws code with a site naming errorConstant.
template <typename Body> void expectThrows(Body&& body, int32_t code, const char* errorConstant)
{
    const Json json = thrownStatus(body, code);
    if (!json.is_null()) expectSite(json, errorConstant);
}

} // namespace driver_test
