// What tests read in a status text: the text itself, its JSON with the members in their order,
// and the members every site writes.
#pragma once

#include "status/status.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qverr::testing {

using Json = nlohmann::ordered_json;

// The text as a C++ string; empty when there is none.
inline std::string textOf(const Status& status)
{
    const char* text = status.terminatedText();
    return text != nullptr ? text : "";
}

// The text as JSON; a failure (and null) when it is none.
inline Json jsonOf(const char* text)
{
    Json json = Json::parse(text != nullptr ? text : "", nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << "not JSON: " << (text != nullptr ? text : "(none)");
    return json.is_discarded() ? Json() : json;
}

inline Json jsonOf(const Status& status)
{
    return jsonOf(status.terminatedText());
}

// The keys of an object in their order; none for anything else.
inline std::vector<std::string> keysOf(const Json& json)
{
    std::vector<std::string> keys;
    if (json.is_object())
        for (auto member = json.begin(); member != json.end(); ++member)
            keys.push_back(member.key());
    return keys;
}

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

} // namespace qverr::testing
