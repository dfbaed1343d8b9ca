// The framework's exception: a result code with the place that raised it, for the host boundary.
#pragma once

#include "status/site_record.h"
#include "status/status.h"

#include <cstdint>
#include <exception>
#include <string>

namespace confixcpp {

// Carries a result code (an HRESULT) in a status record whose JSON text names the raising place:
// {"file":...,"line":...,"component":"qvkylcfe"}. The subclasses in exceptions.h each bind one
// fixed code; this class itself is thrown for a code that arrives from elsewhere, such as a host
// object's failing result. Thrown by value, caught by reference.
class HResultException : public virtual std::exception {
public:
    // Stores the code, then writes the site's members. Out of memory the code is still stored
    // and the text stays empty; a zero code gets no members (nothing throws success).
    HResultException(int32_t code, const qverr::SiteRecord& site) noexcept;
    // Copies the message and takes the status text over from source (which is left without
    // text), so that copying an exception in flight does not allocate for its status.
    HResultException(const HResultException& source);
    HResultException& operator=(const HResultException&) = delete;

    // The status's JSON text; never null (an empty text when it could not be made).
    virtual const char* statusText() const noexcept;

    ~HResultException() override;
    // The message, which is empty: the description travels in statusText().
    const char* what() const noexcept override;

    int32_t code() const noexcept { return m_status.code; }
    const qverr::Status& status() const noexcept { return m_status; }

private:
    // Copying takes the text over from a const source, as throwing copies exceptions.
    mutable qverr::Status m_status;
    std::string m_message;
};

} // namespace confixcpp

// Throws an exception of the given class from exceptions.h with this place's site:
//     CONFIXCPP_THROW(confixcpp::NotImplException);
#define CONFIXCPP_THROW(exceptionClass) throw exceptionClass(QVERR_SITE_WITHOUT_CONSTANT())

// Throws a confixcpp::HResultException carrying the given result code with this place's site.
#define CONFIXCPP_THROW_RESULT(resultCode)                                                         \
    throw ::confixcpp::HResultException((resultCode), QVERR_SITE_WITHOUT_CONSTANT())
