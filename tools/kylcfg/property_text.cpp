/*
 * Renders property values in two forms, text for people and JSON. valueText and valueJson first
 * deal with a property that has no value and otherwise visit the variant with tValueText or
 * tValueJson. Both visitors share the same GUID, double and timestamp texts, so the two forms
 * differ mainly in how they show null and which values stay numbers. propertyLine and propertyJson
 * add the tag, its name and its type around the value.
 */
#include "property_text.h"

#include "result_names.h"
#include "tag_names.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kylcfg {

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
void civilDate(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 0000-03-01. With years that begin in March the leap day comes last, and the
    // calendar repeats every 146097 days (400 years). For 2024-05-01, day 19844 becomes 739312,
    // which is era 5 and day 8827 of that era.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down: -1 gives
    // era -1 and day 146096 of it, not era 0 and a negative day.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The corrections take out the leap days so that dividing by 365 is exact. Day 8827 gives
    // (8827 - 6) / 365 = 24, and the day of the year below is 8827 - 8766 = 61.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and 153 is the number of days in five months from March on.
    // Day 61 gives 307 / 153 = 2, which is May, and the day of the month is 61 - 61 + 1 = 1.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the year that began the March before, so they need one more.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string doubleText(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // and it ignores the locale.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "?";
}

// std::visit picks the overload by the type the variant holds. A type added to tPropertyValue
// needs its overload in both visitors, or an implicit conversion may choose a wrong one.
struct tValueText {
    std::string operator()(bool value) const { return value ? "true" : "false"; }
    std::string operator()(int32_t value) const { return std::to_string(value); }
    std::string operator()(uint32_t value) const { return std::to_string(value); }
    std::string operator()(double value) const { return doubleText(value); }
    std::string operator()(const GUID& value) const { return guidText(value); }
    std::string operator()(const std::optional<std::string>& value) const
    {
        return quotedText(value);
    }
    std::string operator()(const cxSysAttrTimestampUTC& value) const
    {
        return timestampText(value);
    }
};

struct tValueJson {
    tJson operator()(bool value) const { return value; }
    tJson operator()(int32_t value) const { return value; }
    tJson operator()(uint32_t value) const { return value; }
    tJson operator()(double value) const
    {
        // JSON has no number for infinity or NaN, so these become the strings "inf", "-inf" and
        // "nan".
        return std::isfinite(value) ? tJson(value) : tJson(doubleText(value));
    }
    tJson operator()(const GUID& value) const { return guidText(value); }
    tJson operator()(const std::optional<std::string>& value) const
    {
        return value ? tJson(*value) : tJson(nullptr);
    }
    tJson operator()(const cxSysAttrTimestampUTC& value) const
    {
        // The zero time is tested here because timestampText would return the word "none", which
        // JSON readers would take for a string value.
        if (value.seconds == 0 && value.fraction == 0) return nullptr;
        return timestampText(value);
    }
};

} // namespace

std::string typeName(uint32_t type)
{
    switch (type) {
    case kTagTypeBool:
        return "bool";
    case kTagTypeLong:
        return "long";
    case kTagTypeULong:
        return "ulong";
    case kTagTypeDouble:
        return "double";
    case kTagTypeGuid:
        return "guid";
    case kTagTypeString:
        return "string";
    case kTagTypeTimestamp:
        return "timestamp";
    default:
        return "type " + std::to_string(type);
    }
}

std::string guidText(const GUID& guid)
{
    char text[48];
    // The text takes 38 characters and a terminator, which fits the 48 bytes.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

std::string timestampText(const cxSysAttrTimestampUTC& time)
{
    if (time.seconds == 0 && time.fraction == 0) return "none";
    // Beyond some 30,000 years either way the calendar arithmetic would overflow.
    constexpr int64_t kCalendarRange = int64_t(1) << 40;
    if (time.seconds < -kCalendarRange || time.seconds > kCalendarRange)
        return std::to_string(time.seconds) + " s after 1904-01-01 (beyond the calendar)";
    // Whole seconds since 1970, rounded down, so that the fraction is never negative.
    const int64_t unixSeconds = time.seconds - kSeconds1904To1970;
    // Subtracting 86399 makes negative values round down. One second before 1970 gives day -1 and
    // second 86399 of that day, which is 1969-12-31T23:59:59.
    const int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
    const int64_t secondOfDay = unixSeconds - days * 86400;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilDate(days, year, month, day);
    // The fraction in units of 2^-64 s, as nanoseconds (rounded down).
    const uint64_t nanoseconds =
        static_cast<uint64_t>((static_cast<unsigned __int128>(time.fraction) * 1000000000u) >> 64);
    // Nine padded digits keep the fraction's place value: 5,000,000 ns prints as .005000000.
    char text[64];
    std::snprintf(
        text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%09lluZ", static_cast<long long>(year),
        month, day, static_cast<unsigned>(secondOfDay / 3600),
        static_cast<unsigned>(secondOfDay / 60 % 60), static_cast<unsigned>(secondOfDay % 60),
        static_cast<unsigned long long>(nanoseconds));
    return text;
}

std::string quotedText(const std::optional<std::string>& text)
{
    if (!text) return "null";
    // An indent of -1 keeps the text on one line. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the default handler would throw.
    return tJson(*text).dump(-1, ' ', false, tJson::error_handler_t::replace);
}

std::string valueText(const tProperty& property)
{
    if (!property.value) return "(unreadable: " + resultText(property.readResult) + ")";
    return std::visit(tValueText{}, *property.value);
}

tJson valueJson(const tProperty& property)
{
    if (!property.value) return nullptr;
    return std::visit(tValueJson{}, *property.value);
}

tJson propertyJson(const tProperty& property)
{
    const std::string name = tagName(property.tag);
    tJson json = {{"tag", tagHex(property.tag)},
                  {"name", name.empty() ? tJson(nullptr) : tJson(name)},
                  {"type", typeName(property.type)},
                  {"value", valueJson(property)}};
    // A null value alone could also be a null string or a zero timestamp; the presence of
    // readResult marks the unreadable case.
    if (!property.value) json["readResult"] = resultHex(property.readResult);
    return json;
}

std::string propertyLine(const tProperty& property)
{
    // Only the fixed columns go through the buffer. The value is appended as a string, so its
    // length has no limit here.
    char columns[96];
    std::snprintf(columns, sizeof columns, "%s  %-20s %-9s ", tagHex(property.tag).c_str(),
                  tagName(property.tag).c_str(), typeName(property.type).c_str());
    return columns + valueText(property);
}

} // namespace kylcfg
