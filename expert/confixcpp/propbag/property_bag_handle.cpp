/*
 * Forwards typed reads and writes to the one bag the handle holds and turns failing results into
 * exceptions. Text crosses here between the UTF-8 of the callers and the wide strings of the bag.
 */
#include "confixcpp/propbag/property_bag_handle.h"

#include "confixcpp/propbag/cqv_bstr.h"
#include "confixcpp/thrown_result.h"
#include "qv/dsc/utf8_conversion.h"
#include "qv/dsc/wide_char.h"

namespace confixcpp {

namespace {

void throwIfFailed(HRESULT result)
{
    if (FAILED(result)) CONFIXCPP_THROW_RESULT(result);
}

} // namespace

// Fails through throwResult, unlike the other methods, which throw HResultException.
PropertyBagHandle::PropertyBagHandle()
{
    const HRESULT result = CcxDynamicPropertyBagObject::CreateInstance(m_bag);
    if (FAILED(result)) throwResult(result);
}

void PropertyBagHandle::SetBool(uint32_t tag, bool value)
{
    throwIfFailed(m_bag->SetBool(tag, value ? TRUE : FALSE));
}

void PropertyBagHandle::SetLong(uint32_t tag, int32_t value)
{
    throwIfFailed(m_bag->SetLong(tag, value));
}

void PropertyBagHandle::SetULong(uint32_t tag, uint32_t value)
{
    throwIfFailed(m_bag->SetULong(tag, value));
}

void PropertyBagHandle::SetGuid(uint32_t tag, const GUID& value)
{
    throwIfFailed(m_bag->SetGuid(tag, value));
}

void PropertyBagHandle::SetString(uint32_t tag, std::string_view text)
{
    qv::dsc::tWideString wide;
    qv::dsc::Utf8ToWide(text.data(), text.size(), wide);
    throwIfFailed(m_bag->SetString(tag, wide.c_str()));
}

std::string PropertyBagHandle::GetString(uint32_t tag) const
{
    BSTR fetched = nullptr;
    const HRESULT result = m_bag->GetString(tag, &fetched);
    // Wrapped before the result is checked, so that a throw cannot pass by a string already
    // fetched.
    const CqvBStr text(fetched, true);
    throwIfFailed(result);
    std::string out;
    qv::dsc::WideToUtf8(text.Get(), text.Length(), out);
    return out;
}

} // namespace confixcpp
