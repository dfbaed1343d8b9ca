/*
 * Turns the contents of a property bag into tProperty values. readProperties collects the tags
 * through tagsOf and passes each one to readProperty, which asks for the tag's type and lets
 * readValue call the getter that fits it. A value that cannot be read does not stop the listing:
 * the property stays, without a value but with the result code. textProperty and unsignedProperty
 * skip the type query and rely on the getter's result alone.
 */
#include "property_reader.h"

#include "com_ref.h"
#include "command_error.h"
#include "wide_text.h"

namespace kylcfg {

namespace {

// A timestamp in full through the newer bag face (the first face hands out only local calendar
// time, whole seconds in the system's time zone).
HRESULT readTimestamp(IcxSysPropertyBag* bag, uint32_t tag, cxSysAttrTimestampUTC& value)
{
    // The newer face is queried for each timestamp; a bag without it reports E_NOINTERFACE, which
    // ends up in the property's readResult.
    if (const tComRef<IcxSysPropertyBag3> newer = queryFace<IcxSysPropertyBag3>(bag))
        return newer->GetTimestamp(tag, &value);
    return E_NOINTERFACE;
}

std::optional<tPropertyValue> readValue(IcxSysPropertyBag* bag, uint32_t tag, uint32_t type,
                                        HRESULT& result)
{
    switch (type) {
    case kTagTypeBool: {
        BOOL value = FALSE;
        result = bag->GetBool(tag, &value);
        // The comparison makes a real bool. BOOL is an integer type, and passing it on as it is
        // would not select the variant's bool.
        return result == S_OK ? std::optional<tPropertyValue>(value != FALSE) : std::nullopt;
    }
    case kTagTypeLong: {
        int32_t value = 0;
        result = bag->GetLong(tag, &value);
        return result == S_OK ? std::optional<tPropertyValue>(value) : std::nullopt;
    }
    case kTagTypeULong: {
        uint32_t value = 0;
        result = bag->GetULong(tag, &value);
        return result == S_OK ? std::optional<tPropertyValue>(value) : std::nullopt;
    }
    case kTagTypeDouble: {
        double value = 0;
        result = bag->GetDouble(tag, &value);
        return result == S_OK ? std::optional<tPropertyValue>(value) : std::nullopt;
    }
    case kTagTypeGuid: {
        GUID value{};
        result = bag->GetGuid(tag, &value);
        return result == S_OK ? std::optional<tPropertyValue>(value) : std::nullopt;
    }
    case kTagTypeString: {
        BSTR raw = nullptr;
        result = bag->GetString(tag, &raw);
        // The BSTR gets its owner before the result is tested, so every return path below releases
        // it.
        const tBstr text(raw);
        if (result != S_OK) return std::nullopt;
        // Two levels of optional are at work: a null string is a value that was read and holds
        // nullopt, whereas the nullopt returned above means that nothing was read.
        return tPropertyValue(text == nullptr ? std::optional<std::string>()
                                              : std::optional<std::string>(bstrText(text.get())));
    }
    case kTagTypeTimestamp: {
        cxSysAttrTimestampUTC value{};
        result = readTimestamp(bag, tag, value);
        return result == S_OK ? std::optional<tPropertyValue>(value) : std::nullopt;
    }
    default:
        // A type code without a getter here is recorded as unreadable, so the tag still appears
        // with its type number.
        result = E_UNEXPECTED;
        return std::nullopt;
    }
}

std::vector<uint32_t> tagsOf(IcxSysPropertyBag* bag)
{
    IcxSysEnumPropertyTag* raw = nullptr;
    const HRESULT listed = checked(bag->EnumTags(&raw), "EnumTags", "");
    const tComRef<IcxSysEnumPropertyTag> tags(raw);
    std::vector<uint32_t> all;
    // S_FALSE, or no enumerator at all, counts as an empty bag.
    if (listed == S_FALSE || tags == nullptr) return all;
    for (;;) {
        uint32_t chunk[64];
        uint32_t fetched = 0;
        const HRESULT next =
            checked(tags->Next(64, chunk, &fetched), "IcxSysEnumPropertyTag::Next", "");
        // The count is capped at the chunk size, so the copy never runs past the array. If 100
        // tags come as 64 with S_OK and then 36 with S_FALSE, both chunks are kept and the second
        // ends the loop.
        all.insert(all.end(), chunk, chunk + (fetched <= 64 ? fetched : 64));
        if (next != S_OK || fetched == 0) return all;
    }
}

} // namespace

std::optional<tProperty> readProperty(IcxSysPropertyBag* bag, uint32_t tag)
{
    tProperty property;
    property.tag = tag;
    const HRESULT typed = bag->GetTagType(tag, &property.type);
    // Absence is an ordinary answer here and is filtered out before checked sees the result.
    // readProperties therefore leaves out a tag that is gone by the time it is read.
    if (typed == CX_E_NOT_FOUND) return std::nullopt;
    checked(typed, "GetTagType", "");
    property.value = readValue(bag, tag, property.type, property.readResult);
    return property;
}

std::vector<tProperty> readProperties(IcxSysPropertyBag* bag)
{
    std::vector<tProperty> properties;
    for (const uint32_t tag : tagsOf(bag))
        if (std::optional<tProperty> property = readProperty(bag, tag))
            properties.push_back(std::move(*property));
    return properties;
}

std::optional<std::string> textProperty(IcxSysPropertyBag* bag, uint32_t tag)
{
    BSTR raw = nullptr;
    const HRESULT read = bag->GetString(tag, &raw);
    const tBstr text(raw);
    if (read != S_OK) return std::nullopt;
    return bstrText(text.get());
}

std::optional<uint32_t> unsignedProperty(IcxSysPropertyBag* bag, uint32_t tag)
{
    uint32_t value = 0;
    // Anything but S_OK gives nullopt, so a caller cannot tell an absent tag from one of another
    // type.
    if (bag->GetULong(tag, &value) != S_OK) return std::nullopt;
    return value;
}

} // namespace kylcfg
