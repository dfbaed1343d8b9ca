/*
 * Keeps a result code and its site text in one status record, released on destruction; copying
 * hands the text to the new exception, so the source keeps its code but answers an empty text.
 */
#include "hresult_exception.h"

namespace confixcpp {

HResultException::HResultException(int32_t code, const qverr::SiteRecord& site) noexcept
{
    m_status.set(code, site);
}

HResultException::HResultException(const HResultException& source)
    : std::exception(source), m_message(source.m_message)
{
    m_status.takeOver(source.m_status);
}

HResultException::~HResultException()
{
    m_status.release();
}

const char* HResultException::statusText() const noexcept
{
    const char* text = m_status.terminatedText();
    return text != nullptr ? text : "";
}

const char* HResultException::what() const noexcept
{
    return m_message.c_str();
}

} // namespace confixcpp
