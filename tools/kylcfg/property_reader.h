// The values of a property bag as kylcfg shows them: every tag with its type and value, read
// through the bag interfaces.
#pragma once

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kylcfg {

// A string value is empty (nullopt) when the bag holds a null string.
using tPropertyValue = std::variant<bool, int32_t, uint32_t, double, GUID,
                                    std::optional<std::string>, cxSysAttrTimestampUTC>;

struct tProperty {
    uint32_t tag = 0;
    uint32_t type = 0;                   // kTagTypeBool ... kTagTypeTimestamp, or another code
    std::optional<tPropertyValue> value; // empty when the value could not be read
    HRESULT readResult = S_OK;           // why it could not
};

// Every tag of the bag in ascending order, with its value.
std::vector<tProperty> readProperties(IcxSysPropertyBag* bag);

// One tag; nullopt when the bag does not hold it.
std::optional<tProperty> readProperty(IcxSysPropertyBag* bag, uint32_t tag);

// The value of a text or an unsigned tag; nullopt when it is absent or of another type.
std::optional<std::string> textProperty(IcxSysPropertyBag* bag, uint32_t tag);
std::optional<uint32_t> unsignedProperty(IcxSysPropertyBag* bag, uint32_t tag);

} // namespace kylcfg
