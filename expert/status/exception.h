// The exception that carries a status out of a failing operation, and the macro that raises one
// at its site.
#pragma once

#include "site_record.h"
#include "status.h"

#include <cstdint>
#include <exception>

namespace qverr {

// Owns one status and frees its text when destroyed. Copying and moving take the source's code
// and its buffer (the source is left without text) when both records use the same reallocate,
// and copy the text otherwise, so that throwing never has to allocate.
class ExceptionBase {
public:
    // Takes the status over (merge): its code, and its text without copying when it can.
    explicit ExceptionBase(Status& source) noexcept;
    // A status set to code with the site's members.
    ExceptionBase(int32_t code, const SiteRecord& site) noexcept;
    ExceptionBase(const ExceptionBase& source) noexcept;
    ExceptionBase(ExceptionBase&& source) noexcept;
    ExceptionBase& operator=(const ExceptionBase&) = delete;
    ExceptionBase& operator=(ExceptionBase&&) = delete;

    virtual ~ExceptionBase();
    // The status's JSON text, or an empty text when it has none.
    virtual const char* what() const noexcept;

    const Status& status() const noexcept { return m_status; }
    int32_t code() const noexcept { return m_status.code; }

private:
    // Copying takes the text over from a const source, as throwing copies exceptions.
    mutable Status m_status;
};

class Exception : public virtual ExceptionBase, public virtual std::exception {
public:
    explicit Exception(Status& source) noexcept;
    Exception(int32_t code, const SiteRecord& site) noexcept;
    Exception(const Exception& source) noexcept;
    Exception(Exception&& source) noexcept;
    Exception& operator=(const Exception&) = delete;
    Exception& operator=(Exception&&) = delete;

    // The same text through either base.
    const char* what() const noexcept override;
};

} // namespace qverr

// Throws a qverr::Exception whose status was set to the code with this place's site, naming the
// code expression's source text.
#define QVERR_THROW(codeExpression)                                                                \
    throw ::qverr::Exception((codeExpression), QVERR_SITE(codeExpression))
