/*
 * Copies text through one helper that keeps a null source apart from a refused allocation.
 */
#include "confixcpp/propbag/cqv_bstr.h"

#include <new>

namespace {

BSTR copyOrNull(const OLECHAR* text)
{
    if (text == nullptr) return nullptr;
    BSTR copy = SysAllocString(text);
    if (copy == nullptr) throw std::bad_alloc();
    return copy;
}

} // namespace

CqvBStr::CqvBStr(const OLECHAR* text) : m_text(copyOrNull(text)) {}

CqvBStr::CqvBStr(OLECHAR* text, bool attach) : m_text(attach ? text : copyOrNull(text)) {}

CqvBStr& CqvBStr::operator=(const OLECHAR* text)
{
    // The swapped temporary carries the old string away and frees it.
    CqvBStr(text).Swap(*this);
    return *this;
}
