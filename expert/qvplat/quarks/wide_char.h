// The wide character of host strings: UTF-16 on every platform (wchar_t on Windows, char16_t
// elsewhere), the same type as the contract's OLECHAR.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <string>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

using tWideChar = OLECHAR;
using tWideString = std::basic_string<tWideChar>;

static_assert(sizeof(tWideChar) == 2, "host strings are UTF-16");

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
