#include "name_list.h"

#include "com_ref.h"
#include "wide_text.h"

namespace kylcfg {

std::vector<std::string> namesOf(IcxSysEnumStringList* list)
{
    std::vector<std::string> names;
    if (list == nullptr) return names;
    for (;;) {
        BSTR raw = nullptr;
        uint32_t fetched = 0;
        const HRESULT next = list->Next(1, &raw, &fetched);
        const tBstr name(raw);
        if (next != S_OK || fetched != 1) return names;
        names.push_back(bstrText(name.get()));
    }
}

} // namespace kylcfg
