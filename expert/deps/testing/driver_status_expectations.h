// What the driver wrappers' tests check in a status text: the members of its site, and the
// loader's account of a library or entry point that is missing. Message texts differ between
// systems (and between Windows and Wine), so only their presence is checked.
#pragma once

#include "status/exception.h"
#include "status/status.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace driver_test {

using Json = nlohmann::ordered_json;

// The status text as JSON; a failure (and null) when it is none.
inline Json jsonOf(const char* text)
{
    Json json = Json::parse(text != nullptr ? text : "", nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << "not JSON: " << (text != nullptr ? text : "(none)");
    return json.is_discarded() ? Json() : json;
}

inline Json jsonOf(const qverr::Status& status)
{
    return jsonOf(status.terminatedText());
}

// The keys of an object in their order.
inline std::vector<std::string> keysOf(const Json& json)
{
    std::vector<std::string> keys;
    if (json.is_object())
        for (auto member = json.begin(); member != json.end(); ++member)
            keys.push_back(member.key());
    return keys;
}

// What a loader failure holds, in this order.
inline const std::vector<std::string> kLoaderFailureMembers = {
    "error_constant", "file", "line", "component", "qvdynlib_debug", "internal_error"};

// A member of an object; null when there is none.
inline Json memberOf(const Json& json, const char* key)
{
    if (!json.is_object()) return Json();
    const auto found = json.find(key);
    return found != json.end() ? *found : Json();
}

// The members a site writes, in their order: the error constant (left out when expected is
// null), the file, a positive line and the component.
inline void expectSite(const Json& json, const char* errorConstant)
{
    ASSERT_TRUE(json.is_object()) << json.dump();
    auto member = json.begin();
    if (errorConstant != nullptr) {
        ASSERT_NE(member, json.end());
        EXPECT_EQ(member.key(), "error_constant");
        EXPECT_EQ(member.value(), errorConstant) << json.dump();
        ++member;
    } else {
        EXPECT_FALSE(json.contains("error_constant")) << json.dump();
    }
    ASSERT_NE(member, json.end());
    EXPECT_EQ(member.key(), "file");
    EXPECT_TRUE(member.value().is_string() && !member.value().get<std::string>().empty());
    ++member;
    ASSERT_NE(member, json.end());
    EXPECT_EQ(member.key(), "line");
    EXPECT_TRUE(member.value().is_number_integer() && member.value().get<int64_t>() > 0);
    ++member;
    ASSERT_NE(member, json.end());
    EXPECT_EQ(member.key(), "component");
    EXPECT_EQ(member.value(), "qvkylcfe");
}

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

// The system's description of a failure: its interface, its number and its message.
inline void expectSystemDescription(const Json& json, bool numbered)
{
    const Json system = memberOf(json, "internal_error");
    ASSERT_TRUE(system.is_object()) << json.dump();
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

// The loader's report of a library it could not load: its site, then the name as it was asked
// for, then the system's description with its error number.
inline void expectMissingLibrary(const Json& json, std::string_view path)
{
    expectSite(json, "qvplaterr_invalidParameter");
    EXPECT_EQ(keysOf(json), kLoaderFailureMembers);
    const Json debug = memberOf(json, "qvdynlib_debug");
    ASSERT_TRUE(debug.is_object()) << json.dump();
    EXPECT_EQ(memberOf(debug, "debug"), "failed to qvdynlib_load library");
    EXPECT_EQ(memberOf(debug, "path"), std::string(path));
    expectSystemDescription(json, true);
}

// The loader's report of an entry point it could not find, naming it. A missing entry point may
// come without an error number (dlsym sets none).
inline void expectMissingEntryPoint(const Json& json, std::string_view symbol)
{
    expectSite(json, "qvplaterr_invalidParameter");
    EXPECT_EQ(keysOf(json), kLoaderFailureMembers);
    const Json debug = memberOf(json, "qvdynlib_debug");
    ASSERT_TRUE(debug.is_object()) << json.dump();
    EXPECT_EQ(memberOf(debug, "debug"), "failed to get symbol");
    EXPECT_EQ(memberOf(debug, "qvdynlib_symbol"), std::string(symbol));
    expectSystemDescription(json, false);
}

} // namespace driver_test
