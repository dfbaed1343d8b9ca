/*
 * Converts UTF-8 names one at a time to wide text and creates the enumerator only from the
 * finished list, so a failed conversion leaves no enumerator behind.
 */
#include "confixcpp/propbag/enum_item_names.h"

#include "qv/dsc/utf8_conversion.h"
#include "qv/dsc/wide_char.h"

#include <utility>

namespace confixcpp {

CQVComPtr<IcxSysEnumStringList> makeItemNameEnumerator(std::span<const std::string> names)
{
    CcxItemNameList list;
    list.reserve(names.size());
    qv::dsc::tWideString wide;
    for (const std::string& name : names) {
        qv::dsc::Utf8ToWide(name.data(), name.size(), wide);
        list.emplace_back(wide.c_str());
    }
    return CcxSysEnumItemNamesSTL::Create(std::move(list));
}

} // namespace confixcpp
