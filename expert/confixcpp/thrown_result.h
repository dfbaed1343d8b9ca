// A failed result code thrown without a site: the creators of enumerators and bags throw it this
// way, and toResult and the bags' own guard answer it. They catch a long, which HRESULT is on
// Windows; elsewhere HRESULT is a 32-bit int, and a bare `throw result;` would throw an int that
// no long clause catches. So every such code is thrown through throwResult.
#pragma once

#include <qvkylcfe/cxbase.h>

namespace confixcpp {

[[noreturn]] inline void throwResult(HRESULT result)
{
    throw static_cast<long>(result);
}

} // namespace confixcpp
