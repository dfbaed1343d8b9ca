// The loader's account of a library or entry point it could not find, as its own tests and those
// of the driver wrappers check it. Message texts differ between systems (and between Windows and
// Wine), so only their presence is checked.
#pragma once

#include "status/testing/status_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dynlib_test {

using qverr::testing::Json;
using qverr::testing::keysOf;
using qverr::testing::memberOf;

// What a loader failure holds at its top level, in this order: the site, then the two objects
// side by side (the system's description is not part of the loader's own).
inline const std::vector<std::string> kLoaderFailureMembers = {
    "error_constant", "file", "line", "component", "qvdynlib_debug", "internal_error"};

// The system's description of a failure: its interface, its number and its message, and nothing
// else. A missing entry point may come without an error number (dlsym sets none).
inline void expectSystemDescription(const Json& json, bool numbered)
{
    const Json system = memberOf(json, "internal_error");
    ASSERT_TRUE(system.is_object()) << json.dump();
    EXPECT_EQ(keysOf(system), (std::vector<std::string>{"api", "code", "string"})) << json.dump();
    const Json api = memberOf(system, "api");
    EXPECT_TRUE(api.is_string() && !api.get<std::string>().empty()) << system.dump();
    const Json code = memberOf(system, "code");
    ASSERT_TRUE(code.is_number_unsigned()) << system.dump();
    if (numbered) {
        EXPECT_NE(code.get<uint64_t>(), 0u);
    }
    const Json message = memberOf(system, "string");
    EXPECT_TRUE(message.is_string() && !message.get<std::string>().empty()) << system.dump();
}

// The loader's own object: what failed and the name it failed on, and nothing else.
inline void expectDebugObject(const Json& json, const char* debug, const char* key,
                              std::string_view name)
{
    const Json object = memberOf(json, "qvdynlib_debug");
    ASSERT_TRUE(object.is_object()) << json.dump();
    EXPECT_EQ(keysOf(object), (std::vector<std::string>{"debug", key})) << json.dump();
    EXPECT_EQ(memberOf(object, "debug"), debug);
    EXPECT_EQ(memberOf(object, key), std::string(name));
}

// The report of a library that could not be loaded: its site, then the name as it was asked for,
// then the system's description with its error number.
inline void expectMissingLibrary(const Json& json, std::string_view path)
{
    qverr::testing::expectSite(json, "qvplaterr_invalidParameter");
    EXPECT_EQ(keysOf(json), kLoaderFailureMembers) << json.dump();
    expectDebugObject(json, "failed to qvdynlib_load library", "path", path);
    expectSystemDescription(json, true);
}

// The report of an entry point that could not be found, naming it.
inline void expectMissingEntryPoint(const Json& json, std::string_view symbol)
{
    qverr::testing::expectSite(json, "qvplaterr_invalidParameter");
    EXPECT_EQ(keysOf(json), kLoaderFailureMembers) << json.dump();
    expectDebugObject(json, "failed to get symbol", "qvdynlib_symbol", symbol);
    expectSystemDescription(json, false);
}

} // namespace dynlib_test
