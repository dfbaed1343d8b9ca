// What the driver wrappers' tests check in a thrown qverr::Exception: its code and the members of
// its status text, parsed as JSON.
#pragma once

#include "status/exception.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace qvdeps_test {

struct ThrownStatus {
    bool thrown = false;
    int32_t code = 0;
    nlohmann::json text; // discarded when the text is no JSON
};

// Runs call and answers the qverr::Exception it throws; a failure when it throws none.
template <typename Call> ThrownStatus thrownBy(Call&& call)
{
    try {
        call();
    } catch (const qverr::Exception& e) {
        return {true, e.code(), nlohmann::json::parse(e.what(), nullptr, false)};
    }
    ADD_FAILURE() << "no qverr::Exception was thrown";
    return {};
}

inline std::string member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
    return object[key].get<std::string>();
}

// The members every status of this library's own sites has: the code expression's text, the
// reporting file and line, and the component.
inline void expectOwnSite(const ThrownStatus& thrown, const char* errorConstant)
{
    ASSERT_TRUE(thrown.text.is_object()) << thrown.text;
    EXPECT_EQ(member(thrown.text, "error_constant"), errorConstant) << thrown.text;
    EXPECT_FALSE(member(thrown.text, "file").empty()) << thrown.text;
    ASSERT_TRUE(thrown.text.contains("line")) << thrown.text;
    EXPECT_GT(thrown.text["line"].get<int64_t>(), 0);
    EXPECT_EQ(member(thrown.text, "component"), "qvkylcfe") << thrown.text;
}

// A failed load or lookup: qvplaterr_invalidParameter with the loader's debug object, whose
// member debugKey holds debugValue (the path or the entry point's name), and the system's
// description of the failure. Message texts differ between systems: only their presence counts;
// a missing file always has an error number, a missing entry point may have none (dlsym).
inline void expectLoaderFailure(const ThrownStatus& thrown, const char* debugKey,
                                const char* debugValue, bool numberedBySystem)
{
    EXPECT_EQ(thrown.code, qverr::qvplaterr_invalidParameter);
    expectOwnSite(thrown, "qvplaterr_invalidParameter");
    ASSERT_TRUE(thrown.text.contains("qvdynlib_debug")) << thrown.text;
    EXPECT_EQ(member(thrown.text["qvdynlib_debug"], debugKey), debugValue) << thrown.text;
    ASSERT_TRUE(thrown.text.contains("internal_error")) << thrown.text;
    const nlohmann::json& system = thrown.text["internal_error"];
    ASSERT_TRUE(system.contains("code")) << thrown.text;
    EXPECT_TRUE(system["code"].is_number_unsigned()) << thrown.text;
    if (numberedBySystem) {
        EXPECT_NE(system["code"].get<uint64_t>(), 0u) << thrown.text;
    }
    EXPECT_FALSE(member(system, "string").empty()) << thrown.text;
}

} // namespace qvdeps_test
