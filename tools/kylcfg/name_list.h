// The names an IcxSysEnumStringList hands out, as UTF-8.
#pragma once

#include <qvkylcfe/qvkylcfe.h>

#include <string>
#include <vector>

namespace kylcfg {

// Every name the list holds from its position on; none for a null list.
std::vector<std::string> namesOf(IcxSysEnumStringList* list);

} // namespace kylcfg
