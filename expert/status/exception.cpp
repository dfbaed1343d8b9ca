/*
 * Keeps one status record per exception: the constructors merge, set or take over a status, what()
 * reads its text and the destructor releases it.
 */
#include "exception.h"

namespace qverr {

ExceptionBase::ExceptionBase(Status& source) noexcept
{
    m_status.merge(source);
}

ExceptionBase::ExceptionBase(int32_t code, const SiteRecord& site) noexcept
{
    m_status.set(code, site);
}

ExceptionBase::ExceptionBase(const ExceptionBase& source) noexcept
{
    m_status.takeOver(source.m_status);
}

ExceptionBase::ExceptionBase(ExceptionBase&& source) noexcept
{
    m_status.takeOver(source.m_status);
}

ExceptionBase::~ExceptionBase()
{
    m_status.release();
}

const char* ExceptionBase::what() const noexcept
{
    const char* text = m_status.terminatedText();
    // Callers may build a string straight from the result, so a null text becomes an empty one.
    return text != nullptr ? text : "";
}

Exception::Exception(Status& source) noexcept : ExceptionBase(source) {}

Exception::Exception(int32_t code, const SiteRecord& site) noexcept : ExceptionBase(code, site) {}

Exception::Exception(const Exception& source) noexcept
    : ExceptionBase(source), std::exception(source)
{
}

// std::move only casts, and the ExceptionBase constructor takes just the status, so source can
// still initialise std::exception.
Exception::Exception(Exception&& source) noexcept
    : ExceptionBase(std::move(source)), std::exception(source)
{
}

const char* Exception::what() const noexcept
{
    return ExceptionBase::what();
}

} // namespace qverr
