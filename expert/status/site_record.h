// Where a status code was set: one static record per reporting place.
#pragma once

#include <cstdint>

namespace qverr {

struct SiteRecord {
    const char* file; // the reporting source file as the build records it
    int64_t line;
    const char* component;     // always "qvkylcfe" in this library
    const char* errorConstant; // source text of the code expression, or null
};

} // namespace qverr

// The component every site of this library names.
#define QVERR_COMPONENT "qvkylcfe"

// A reference to the static site record of this place, naming the code expression's source text.
#define QVERR_SITE(codeExpression)                                                                 \
    ([]() noexcept -> const ::qverr::SiteRecord& {                                                 \
        static constexpr ::qverr::SiteRecord site{__FILE__, __LINE__, QVERR_COMPONENT,             \
                                                  #codeExpression};                                \
        return site;                                                                               \
    }())

// The same for a place that names no error constant.
#define QVERR_SITE_WITHOUT_CONSTANT()                                                              \
    ([]() noexcept -> const ::qverr::SiteRecord& {                                                 \
        static constexpr ::qverr::SiteRecord site{__FILE__, __LINE__, QVERR_COMPONENT, nullptr};   \
        return site;                                                                               \
    }())

// Sets a status to a code with this place's site; answers whether the code was taken.
#define QVERR_SET(status, codeExpression) (status).set((codeExpression), QVERR_SITE(codeExpression))

// QVERR_THROW(codeExpression), in exception.h, throws a qverr::Exception set with this place's
// site.
