// The names and meanings of the result codes a host sees from the expert.
#pragma once

#include <qvkylcfe/qvkylcfe.h>

#include <string>

namespace kylcfg {

// "CX_E_ITEM_NOT_EXIST", "E_FAIL" ...; empty for a code without a name.
std::string resultName(HRESULT result);

// What the code says, as a short phrase ("the expert holds no item of that name").
std::string resultMeaning(HRESULT result);

// The code in hex, as 0x80040375.
std::string resultHex(HRESULT result);

// "0x80040375 CX_E_ITEM_NOT_EXIST", or the hex alone for a code without a name.
std::string resultText(HRESULT result);

} // namespace kylcfg
