// Sequences of operations on property bags, their clones and their tag enumerators, driven by the
// fuzzer's bytes through the interfaces a host uses (and CopyFrom, which the expert's own code
// uses). Every answer is checked against a model of what each bag must hold, its values, its
// modified marks and its holds, so that a wrong answer is a finding and not only a crash. Every
// object made is released by the end of each input, and no bag or enumerator may then be left.
//
// Local calendar time is UTC here, so that GetDateTime and the copy from a bag of the first
// interface version have one right answer.
#include "confixcpp/com_object.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/propbag/dynamic_property_bag.h"
#include "confixcpp/propbag/enum_property_tags.h"
#include "confixcpp/propbag/first_version_bag.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxpropvalues.h>
#include <qvkylcfe/cxresult.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using propbagtest::FirstVersionBag;

// With PROPBAG_OPS_TRACE set, every operation is printed, so that an input that finds a fault
// can be read as the sequence of calls a unit test makes.
bool g_trace = false;

[[gnu::format(printf, 1, 2)]] void trace(const char* format, ...)
{
    if (!g_trace) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "wrong answer: %s\n", what);
    std::abort();
}

template <typename T> std::string bytesOf(const T& value)
{
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The model.

// One stored value: its type code and the bytes a getter hands out (a bool as the BOOL 0 or 1;
// a string as its units, with null apart).
struct Value {
    uint32_t type = 0;
    std::string bytes;
    bool nullString = false;
    friend bool operator==(const Value&, const Value&) = default;
};

struct BagModel {
    std::map<uint32_t, Value> values;
    std::set<uint32_t> modified; // every tag here has a value
    uint32_t holds = 0;          // Lock calls not yet matched by Unlock
};

constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
constexpr uint64_t kHalfSecond = uint64_t(1) << 63;

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

constexpr cxSysAttrDateTime kNoDateTime = {-1, -1, -1, -1, -1, -1};
constexpr cxSysAttrTimestampUTC kNoTime = {0, 0};

// The years the system calendar shows, and the last second the C library turns local calendar
// time back into (on Windows, and here alike): 3000-12-31 23:59:59 UTC.
constexpr int64_t kFirstYear = 1601;
constexpr int64_t kLastYear = 9999;
constexpr int64_t kLastSecondBack = 32535215999;

bool isZero(const cxSysAttrTimestampUTC& time)
{
    return time.fraction == 0 && time.seconds == 0;
}

// Whole seconds since 1904 to the nearest second, a tie going to the even second; none when
// that leaves the 64-bit range.
std::optional<int64_t> roundedSeconds(const cxSysAttrTimestampUTC& time)
{
    const bool up =
        time.fraction > kHalfSecond || (time.fraction == kHalfSecond && (time.seconds & 1));
    if (up && time.seconds == INT64_MAX) return std::nullopt;
    return time.seconds + (up ? 1 : 0);
}

// The calendar time GetDateTime shows for a timestamp: UTC, rounded to the nearest second, or
// no time for the zero time and for years the system calendar does not show.
cxSysAttrDateTime expectedCalendarOf(const cxSysAttrTimestampUTC& time)
{
    const std::optional<int64_t> seconds = roundedSeconds(time);
    if (isZero(time) || !seconds) return kNoDateTime;
    const int64_t days = floorDiv(*seconds, 86400);
    const int64_t secondOfDay = (*seconds % 86400 + 86400) % 86400;
    // Days since 1970 into a civil date, counting from 0000-03-01 in eras of 400 years.
    const int64_t z = days - kSecondsFrom1904To1970 / 86400 + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < kFirstYear || year > kLastYear) return kNoDateTime;
    return {int32_t(year),
            int32_t(month),
            int32_t(day),
            int32_t(secondOfDay / 3600),
            int32_t(secondOfDay / 60 % 60),
            int32_t(secondOfDay % 60)};
}

// What a timestamp becomes on its way through calendar time and back: whole seconds for a time
// after 1970-01-01 00:00:00 up to the last second the C library takes back, else no time.
cxSysAttrTimestampUTC throughCalendar(const cxSysAttrTimestampUTC& time)
{
    if (expectedCalendarOf(time).year <= 1903) return kNoTime;
    const int64_t since1970 = *roundedSeconds(time) - kSecondsFrom1904To1970;
    if (since1970 < 1 || since1970 > kLastSecondBack) return kNoTime;
    return {0, since1970 + kSecondsFrom1904To1970};
}

// ---------------------------------------------------------------------------------------------
// The objects under test.

// Every bag here is one of ours, made by CreateInstance or by Clone: its newest interface is the
// bag object itself.
CcxDynamicPropertyBag& concrete(IcxSysPropertyBag4* bag)
{
    return *static_cast<CcxDynamicPropertyBag*>(bag);
}

struct BagUnderTest {
    CQVComPtr<IcxSysPropertyBag4> bag;
    BagModel model;
};

struct EnumUnderTest {
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    std::vector<uint32_t> snapshot;
    std::size_t position = 0;
};

CQVComPtr<IcxSysPropertyBag4> newBag()
{
    CQVComPtr<CcxDynamicPropertyBagObject> made;
    check(CcxDynamicPropertyBagObject::CreateInstance(made) == S_OK && made, "CreateInstance");
    return made;
}

// Gives up the holds a bag still has, so that its lock is free when it goes.
void releaseHolds(BagUnderTest& slot)
{
    for (; slot.model.holds > 0; --slot.model.holds)
        check(slot.bag->Unlock() == S_OK, "Unlock of a hold");
    check(slot.bag->Unlock() == E_FAIL, "Unlock without a hold");
}

// ---------------------------------------------------------------------------------------------
// Reading a bag back.

template <typename T>
std::string readBytes(HRESULT (IcxSysPropertyBag::*get)(uint32_t, T*), IcxSysPropertyBag4* bag,
                      uint32_t tag)
{
    T out{};
    check((bag->*get)(tag, &out) == S_OK, "getter of a stored value");
    return bytesOf(out);
}

// A stored value read through the getter of its type.
Value readValue(IcxSysPropertyBag4* bag, uint32_t tag, uint32_t type)
{
    Value value{type, {}, false};
    switch (type) {
    case kTagTypeBool:
        value.bytes = readBytes<BOOL>(&IcxSysPropertyBag::GetBool, bag, tag);
        break;
    case kTagTypeLong:
        value.bytes = readBytes<int32_t>(&IcxSysPropertyBag::GetLong, bag, tag);
        break;
    case kTagTypeULong:
        value.bytes = readBytes<uint32_t>(&IcxSysPropertyBag::GetULong, bag, tag);
        break;
    case kTagTypeDouble:
        value.bytes = readBytes<double>(&IcxSysPropertyBag::GetDouble, bag, tag);
        break;
    case kTagTypeGuid:
        value.bytes = readBytes<GUID>(&IcxSysPropertyBag::GetGuid, bag, tag);
        break;
    case kTagTypeString: {
        BSTR text = nullptr;
        check(bag->GetString(tag, &text) == S_OK, "GetString of a stored string");
        value.nullString = text == nullptr;
        if (text != nullptr)
            value.bytes.assign(reinterpret_cast<const char*>(text),
                               SysStringLen(text) * sizeof(OLECHAR));
        SysFreeString(text);
        break;
    }
    case kTagTypeTimestamp: {
        cxSysAttrTimestampUTC time{};
        check(bag->GetTimestamp(tag, &time) == S_OK, "GetTimestamp of a stored timestamp");
        value.bytes = bytesOf(time);
        break;
    }
    default:
        check(false, "a type code no bag stores");
    }
    return value;
}

// Every tag an enumerator lists from its position on, one per Next(1).
std::vector<uint32_t> listed(IcxSysEnumPropertyTag* tags)
{
    std::vector<uint32_t> out;
    for (;;) {
        uint32_t tag = 0;
        uint32_t fetched = 7;
        const HRESULT result = tags->Next(1, &tag, &fetched);
        if (result == S_FALSE) {
            check(fetched == 0, "Next at the end fetches nothing");
            return out;
        }
        check(result == S_OK && fetched == 1, "Next(1)");
        out.push_back(tag);
    }
}

// An enumeration of a bag: S_FALSE and no enumerator for nothing, else every tag expected.
void checkEnumeration(HRESULT result, IcxSysEnumPropertyTag* tags,
                      const std::vector<uint32_t>& expected)
{
    if (expected.empty()) {
        check(result == S_FALSE && tags == nullptr, "enumeration of nothing");
        return;
    }
    check(result == S_OK && tags != nullptr, "enumeration");
    check(listed(tags) == expected, "enumerated tags");
}

std::vector<uint32_t> tagsOf(const BagModel& model)
{
    std::vector<uint32_t> tags;
    for (const auto& entry : model.values)
        tags.push_back(entry.first);
    return tags;
}

// The bag holds exactly what its model says: the tags in order with their types and values, and
// the modified marks.
void checkHolds(IcxSysPropertyBag4* bag, const BagModel& model)
{
    for (uint32_t tag : model.modified)
        check(model.values.contains(tag), "model: a mark without a value");
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    HRESULT result = bag->EnumTags(tags.Put());
    checkEnumeration(result, tags.Get(), tagsOf(model));
    for (const auto& [tag, value] : model.values) {
        uint32_t type = 0;
        check(bag->GetTagType(tag, &type) == S_OK && type == value.type, "GetTagType");
        check(readValue(bag, tag, type) == value, "stored value");
    }
    CQVComPtr<IcxSysEnumPropertyTag> marks;
    result = bag->EnumModifiedTags(marks.Put());
    checkEnumeration(result, marks.Get(), {model.modified.begin(), model.modified.end()});
}

// ---------------------------------------------------------------------------------------------
// The operations.

class Session {
public:
    explicit Session(FuzzedDataProvider& input) : m_input(input)
    {
        for (BagUnderTest& slot : m_bags)
            slot.bag = newBag();
    }

    ~Session()
    {
        for (BagUnderTest& slot : m_bags) {
            checkHolds(slot.bag.Get(), slot.model);
            releaseHolds(slot);
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void step();

private:
    uint32_t anyTag()
    {
        static constexpr uint32_t kTags[] = {0,          1,          2,          7,
                                             0x10,       0x1001000,  0x1005000,  0x7FFFFFFF,
                                             0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x2006900};
        const auto pick = m_input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTags));
        const uint32_t tag =
            pick < std::size(kTags) ? kTags[pick] : m_input.ConsumeIntegral<uint32_t>();
        trace(" tag 0x%X", tag);
        return tag;
    }

    BagUnderTest& anyBag() { return m_bags[m_input.ConsumeIntegralInRange<std::size_t>(0, 2)]; }

    EnumUnderTest& anyEnum()
    {
        return m_enums[m_input.ConsumeIntegralInRange<std::size_t>(0, m_enums.size() - 1)];
    }

    template <typename T> T anyBytes()
    {
        T value{};
        m_input.ConsumeData(&value, sizeof value);
        return value;
    }

    cxSysAttrTimestampUTC anyTimestamp()
    {
        static constexpr cxSysAttrTimestampUTC kTimes[] = {
            {0, 0},
            {kHalfSecond, 3718454896},       // a tie: to the even second
            {kHalfSecond, 3718454897},       // a tie: up to the even second
            {kHalfSecond + 1, 3718454896},   // just above half
            {0, kSecondsFrom1904To1970},     // 1970-01-01 00:00:00: no way back
            {0, kSecondsFrom1904To1970 + 1}, // the first second with a way back
            {kHalfSecond, kSecondsFrom1904To1970},
            {0, 1},                  // 1904
            {0, -1},                 // 1903
            {1, 0},                  // not the zero time
            {UINT64_MAX, INT64_MAX}, // rounding would leave the range
            {0, INT64_MIN},
            {0, kLastSecondBack + kSecondsFrom1904To1970},        // 3000-12-31 23:59:59
            {0, kLastSecondBack + 1 + kSecondsFrom1904To1970},    // no way back from 3001
            {0, 253402300799 + kSecondsFrom1904To1970},           // 9999-12-31 23:59:59
            {kHalfSecond, 253402300799 + kSecondsFrom1904To1970}, // rounds up to 10000
            {0, -9561628800},                                     // 1601-01-01 00:00:00
            {UINT64_MAX, -9561628801},                            // just before it
        };
        const auto pick = m_input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTimes));
        if (pick < std::size(kTimes)) return kTimes[pick];
        return {m_input.ConsumeIntegral<uint64_t>(), m_input.ConsumeIntegral<int64_t>()};
    }

    // Units of a string, NUL units included; the bag keeps those before the first NUL.
    std::u16string anyUnits()
    {
        std::u16string units(m_input.ConsumeIntegralInRange<std::size_t>(0, 12), u'\0');
        for (char16_t& unit : units)
            unit = m_input.ConsumeBool() ? char16_t(m_input.ConsumeIntegralInRange<int>(0, 0x7F))
                                         : m_input.ConsumeIntegral<char16_t>();
        return units;
    }

    // The setter rule: a new value for an absent tag, an overwrite for one of the same type, a
    // mismatch for another; a stored value is marked.
    void expectStore(BagUnderTest& slot, uint32_t tag, const Value& value, HRESULT result)
    {
        trace(" stored as type %u: 0x%X", value.type, unsigned(result));
        const auto found = slot.model.values.find(tag);
        if (found != slot.model.values.end() && found->second.type != value.type) {
            check(result == CX_E_TYPE_MISMATCH, "a setter of another type");
            return;
        }
        check(result == S_OK, "a setter");
        slot.model.values[tag] = value;
        slot.model.modified.insert(tag);
    }

    // The getter rule: not found, a mismatch, or the value; out is written only for the value,
    // unless the getter always writes (then failing leaves written).
    template <typename T>
    void expectFetch(const BagUnderTest& slot, uint32_t tag, uint32_t type, HRESULT result,
                     const T& out, const T& untouched, const std::optional<T>& written = {})
    {
        const auto found = slot.model.values.find(tag);
        const T& onFailure = written ? *written : untouched;
        if (found == slot.model.values.end()) {
            check(result == CX_E_NOT_FOUND, "a getter of an absent tag");
            check(bytesOf(out) == bytesOf(onFailure), "out of a getter of an absent tag");
        } else if (found->second.type != type) {
            check(result == CX_E_TYPE_MISMATCH, "a getter of another type");
            check(bytesOf(out) == bytesOf(onFailure), "out of a getter of another type");
        } else {
            check(result == S_OK, "a getter");
            check(bytesOf(out) == found->second.bytes, "the value a getter hands out");
        }
    }

    template <typename T>
    void fetchPlain(BagUnderTest& slot, HRESULT (IcxSysPropertyBag::*get)(uint32_t, T*),
                    uint32_t type)
    {
        const uint32_t tag = anyTag();
        T out;
        std::memset(&out, 0xA5, sizeof out);
        const T untouched = out;
        const HRESULT result = (slot.bag.Get()->*get)(tag, &out);
        expectFetch(slot, tag, type, result, out, untouched);
    }

    void setValue(BagUnderTest& slot, int kind);
    void getValue(BagUnderTest& slot, int kind);
    void marks(BagUnderTest& slot, int kind);
    void enumerate(BagUnderTest& slot, bool modifiedOnly);
    void walk(EnumUnderTest& walker, int kind);
    void copyInto(BagUnderTest& target);
    void cloneInto(BagUnderTest& target);
    void checkIdentity(BagUnderTest& slot);

    FuzzedDataProvider& m_input;
    std::array<BagUnderTest, 3> m_bags;
    std::array<EnumUnderTest, 4> m_enums;
};

void Session::setValue(BagUnderTest& slot, int kind)
{
    trace(" setValue %d", kind);
    IcxSysPropertyBag4* bag = slot.bag.Get();
    const uint32_t tag = anyTag();
    switch (kind) {
    case 0: {
        const BOOL value = m_input.ConsumeBool() ? m_input.ConsumeIntegral<int32_t>() : TRUE;
        expectStore(slot, tag, {kTagTypeBool, bytesOf(BOOL(value != FALSE ? TRUE : FALSE))},
                    bag->SetBool(tag, value));
        break;
    }
    case 1: {
        const auto value = m_input.ConsumeIntegral<int32_t>();
        expectStore(slot, tag, {kTagTypeLong, bytesOf(value)}, bag->SetLong(tag, value));
        break;
    }
    case 2: {
        const auto value = m_input.ConsumeIntegral<uint32_t>();
        expectStore(slot, tag, {kTagTypeULong, bytesOf(value)}, bag->SetULong(tag, value));
        break;
    }
    case 3: {
        const auto value = anyBytes<double>(); // NaNs and negative zero included
        expectStore(slot, tag, {kTagTypeDouble, bytesOf(value)}, bag->SetDouble(tag, value));
        break;
    }
    case 4: {
        const auto value = anyBytes<GUID>();
        expectStore(slot, tag, {kTagTypeGuid, bytesOf(value)}, bag->SetGuid(tag, value));
        break;
    }
    case 5: {
        if (m_input.ConsumeBool()) {
            expectStore(slot, tag, {kTagTypeString, {}, true}, bag->SetString(tag, nullptr));
            break;
        }
        const std::u16string units = anyUnits();
        const std::u16string kept = units.substr(0, units.find(u'\0'));
        const HRESULT result = bag->SetString(tag, units.c_str());
        expectStore(slot, tag,
                    {kTagTypeString,
                     std::string(reinterpret_cast<const char*>(kept.data()),
                                 kept.size() * sizeof(char16_t)),
                     false},
                    result);
        break;
    }
    case 6: {
        const cxSysAttrTimestampUTC value = anyTimestamp();
        expectStore(slot, tag, {kTagTypeTimestamp, bytesOf(value)}, bag->SetTimestamp(tag, value));
        break;
    }
    default: {
        // Calendar times are never stored, whatever is handed in.
        const auto value = anyBytes<cxSysAttrDateTime>();
        check(bag->SetDateTime(tag, m_input.ConsumeBool() ? &value : nullptr) == E_NOTIMPL,
              "SetDateTime");
        break;
    }
    }
}

void Session::getValue(BagUnderTest& slot, int kind)
{
    trace(" getValue %d", kind);
    IcxSysPropertyBag4* bag = slot.bag.Get();
    switch (kind) {
    case 0: {
        // Out is always written: 0 when the tag holds no bool.
        const uint32_t tag = anyTag();
        BOOL out = 0x5A5A5A5A;
        const HRESULT result = bag->GetBool(tag, &out);
        expectFetch<BOOL>(slot, tag, kTagTypeBool, result, out, 0x5A5A5A5A, BOOL(FALSE));
        break;
    }
    case 1:
        fetchPlain<int32_t>(slot, &IcxSysPropertyBag::GetLong, kTagTypeLong);
        break;
    case 2:
        fetchPlain<uint32_t>(slot, &IcxSysPropertyBag::GetULong, kTagTypeULong);
        break;
    case 3:
        fetchPlain<double>(slot, &IcxSysPropertyBag::GetDouble, kTagTypeDouble);
        break;
    case 4:
        fetchPlain<GUID>(slot, &IcxSysPropertyBag::GetGuid, kTagTypeGuid);
        break;
    case 5: {
        // Out is always written: a new copy for a string, null otherwise.
        const uint32_t tag = anyTag();
        OLECHAR dummy[] = u"not written";
        BSTR out = dummy;
        const HRESULT result = bag->GetString(tag, &out);
        const auto found = slot.model.values.find(tag);
        if (found == slot.model.values.end()) {
            check(result == CX_E_NOT_FOUND && out == nullptr, "GetString of an absent tag");
        } else if (found->second.type != kTagTypeString) {
            check(result == CX_E_TYPE_MISMATCH && out == nullptr, "GetString of another type");
        } else {
            check(result == S_OK && out != dummy, "GetString");
            check((out == nullptr) == found->second.nullString, "GetString of a null string");
            if (out != nullptr)
                check(std::string(reinterpret_cast<const char*>(out),
                                  SysStringLen(out) * sizeof(OLECHAR)) == found->second.bytes,
                      "GetString's units");
            SysFreeString(out);
        }
        break;
    }
    case 6: {
        const uint32_t tag = anyTag();
        cxSysAttrTimestampUTC out{0xA5A5A5A5A5A5A5A5, 0x5A5A5A5A5A5A5A5A};
        const cxSysAttrTimestampUTC untouched = out;
        const HRESULT result = bag->GetTimestamp(tag, &out);
        expectFetch(slot, tag, kTagTypeTimestamp, result, out, untouched);
        break;
    }
    case 7: {
        // Out is always written: all -1 without a timestamp, for the zero time and for a time
        // the calendar cannot show.
        const uint32_t tag = anyTag();
        cxSysAttrDateTime out{5, 5, 5, 5, 5, 5};
        const HRESULT result = bag->GetDateTime(tag, &out);
        const auto found = slot.model.values.find(tag);
        if (found == slot.model.values.end()) {
            check(result == CX_E_NOT_FOUND, "GetDateTime of an absent tag");
            check(bytesOf(out) == bytesOf(kNoDateTime), "out of GetDateTime of an absent tag");
        } else if (found->second.type != kTagTypeTimestamp) {
            check(result == CX_E_TYPE_MISMATCH, "GetDateTime of another type");
            check(bytesOf(out) == bytesOf(kNoDateTime), "out of GetDateTime of another type");
        } else {
            check(result == S_OK, "GetDateTime");
            cxSysAttrTimestampUTC time{};
            std::memcpy(&time, found->second.bytes.data(), sizeof time);
            check(bytesOf(out) == bytesOf(expectedCalendarOf(time)), "GetDateTime's calendar time");
        }
        break;
    }
    case 8: {
        const uint32_t tag = anyTag();
        uint32_t type = 0xA5A5A5A5;
        const HRESULT result = bag->GetTagType(tag, &type);
        const auto found = slot.model.values.find(tag);
        if (found == slot.model.values.end())
            check(result == CX_E_NOT_FOUND && type == 0xA5A5A5A5, "GetTagType of an absent tag");
        else
            check(result == S_OK && type == found->second.type, "GetTagType");
        break;
    }
    case 9: {
        const uint32_t tag = anyTag();
        check(bag->HasTag(tag) == (slot.model.values.contains(tag) ? S_OK : S_FALSE), "HasTag");
        break;
    }
    default: {
        // A null out is refused by every operation that has one, and changes nothing.
        const uint32_t tag = anyTag();
        const HRESULT results[] = {bag->GetTagType(tag, nullptr),
                                   bag->GetBool(tag, nullptr),
                                   bag->GetLong(tag, nullptr),
                                   bag->GetDouble(tag, nullptr),
                                   bag->GetString(tag, nullptr),
                                   bag->GetDateTime(tag, nullptr),
                                   bag->EnumTags(nullptr),
                                   bag->EnumModifiedTags(nullptr),
                                   bag->Clone(nullptr)};
        for (HRESULT result : results)
            check(result == E_POINTER, "a null out");
        break;
    }
    }
}

void Session::marks(BagUnderTest& slot, int kind)
{
    trace(" marks %d", kind);
    IcxSysPropertyBag4* bag = slot.bag.Get();
    BagModel& model = slot.model;
    switch (kind) {
    case 0: {
        const uint32_t tag = anyTag();
        const HRESULT result = bag->RemoveTag(tag);
        if (model.values.erase(tag) == 0) {
            check(result == CX_E_NOT_FOUND, "RemoveTag of an absent tag");
        } else {
            check(result == S_OK, "RemoveTag");
            model.modified.erase(tag);
        }
        break;
    }
    case 1:
        check(bag->Clear() == S_OK, "Clear");
        model.values.clear();
        model.modified.clear();
        break;
    case 2:
        check(bag->ClearModified() == (model.modified.empty() ? S_FALSE : S_OK), "ClearModified");
        model.modified.clear();
        break;
    case 3: {
        const uint32_t tag = anyTag();
        const bool withOut = m_input.ConsumeBool();
        BOOL any = 0x5A5A5A5A;
        const HRESULT result = bag->ClearModifiedTag(tag, withOut ? &any : nullptr);
        if (!model.values.contains(tag))
            check(result == CX_E_NOT_FOUND, "ClearModifiedTag of an absent tag");
        else
            check(result == (model.modified.erase(tag) != 0 ? S_OK : S_FALSE), "ClearModifiedTag");
        if (withOut)
            check(any == (model.modified.empty() ? FALSE : TRUE), "ClearModifiedTag's any");
        break;
    }
    case 4: {
        const uint32_t tag = anyTag();
        const HRESULT result = bag->MarkModified(tag);
        if (!model.values.contains(tag)) {
            check(result == CX_E_NOT_FOUND, "MarkModified of an absent tag");
        } else {
            check(result == S_OK, "MarkModified");
            model.modified.insert(tag);
        }
        break;
    }
    case 5:
        // The lock is recursive: this thread's later calls go on while it holds it.
        if (model.holds < 4) {
            check(bag->Lock() == S_OK, "Lock");
            ++model.holds;
        }
        break;
    default:
        check(bag->Unlock() == (model.holds == 0 ? E_FAIL : S_OK), "Unlock");
        if (model.holds > 0) --model.holds;
        break;
    }
}

// A new enumerator over the bag's tags or marks, in place of one of the pool.
void Session::enumerate(BagUnderTest& slot, bool modifiedOnly)
{
    trace(" enumerate %s", modifiedOnly ? "marks" : "tags");
    EnumUnderTest& walker = anyEnum();
    const std::vector<uint32_t> expected =
        modifiedOnly ? std::vector<uint32_t>(slot.model.modified.begin(), slot.model.modified.end())
                     : tagsOf(slot.model);
    // Not null to begin with, so that an enumeration of nothing is seen to clear it.
    static char noEnumerator;
    IcxSysEnumPropertyTag* made = reinterpret_cast<IcxSysEnumPropertyTag*>(&noEnumerator);
    const HRESULT result =
        modifiedOnly ? slot.bag->EnumModifiedTags(&made) : slot.bag->EnumTags(&made);
    if (expected.empty()) {
        check(result == S_FALSE && made == nullptr, "enumeration of nothing");
        return;
    }
    check(result == S_OK && made != nullptr, "enumeration");
    walker.tags.Attach(made);
    walker.snapshot = expected;
    walker.position = 0;
}

void Session::walk(EnumUnderTest& walker, int kind)
{
    trace(" walk %d", kind);
    IcxSysEnumPropertyTag* tags = walker.tags.Get();
    if (tags == nullptr) return;
    const std::size_t remaining = walker.snapshot.size() - walker.position;
    switch (kind) {
    case 0: {
        const auto count = m_input.ConsumeIntegralInRange<uint32_t>(0, 5);
        const bool withFetched = count != 1 || m_input.ConsumeBool();
        uint32_t elements[5];
        std::fill(std::begin(elements), std::end(elements), 0xA5A5A5A5);
        uint32_t fetched = 0xA5A5A5A5;
        const HRESULT result = tags->Next(count, elements, withFetched ? &fetched : nullptr);
        const std::size_t copied = std::min<std::size_t>(count, remaining);
        check(result == (copied == count ? S_OK : S_FALSE), "Next");
        if (withFetched) check(fetched == copied, "Next's fetched");
        check(std::equal(elements, elements + copied,
                         walker.snapshot.begin() + std::ptrdiff_t(walker.position)),
              "Next's tags");
        walker.position += copied;
        break;
    }
    case 1: {
        // Refused without moving: no array, or several tags without a count of them.
        uint32_t element = 0;
        uint32_t fetched = 0xA5A5A5A5;
        check(tags->Next(1, nullptr, &fetched) == E_POINTER && fetched == 0, "Next without room");
        check(tags->Next(2, &element, nullptr) == E_POINTER, "Next(2) without fetched");
        break;
    }
    case 2: {
        const auto count = m_input.ConsumeIntegralInRange<uint32_t>(0, 5);
        check(tags->Skip(count) == (count <= remaining ? S_OK : S_FALSE), "Skip");
        walker.position += std::min<std::size_t>(count, remaining);
        break;
    }
    case 3:
        check(tags->Reset() == S_OK, "Reset");
        walker.position = 0;
        break;
    case 4: {
        // The clone walks the same snapshot from the same place, on its own; it may take the
        // place of its source, which then goes while the clone keeps the snapshot alive.
        EnumUnderTest& target = anyEnum();
        IcxSysEnumPropertyTag* clone = nullptr;
        check(tags->Clone(&clone) == S_OK && clone != nullptr, "Clone of an enumerator");
        check(tags->Clone(nullptr) == E_POINTER, "Clone of an enumerator without out");
        EnumUnderTest copy{CQVComPtr<IcxSysEnumPropertyTag>::Adopt(clone), walker.snapshot,
                           walker.position};
        target = std::move(copy);
        break;
    }
    case 5: {
        void* face = nullptr;
        check(tags->QueryInterface(IID_IcxSysEnumPropertyTag, &face) == S_OK && face == tags,
              "an enumerator answers its interface");
        tags->Release();
        check(tags->QueryInterface(IID_IcxSysPropertyBag, &face) == E_NOINTERFACE &&
                  face == nullptr,
              "an enumerator is no bag");
        break;
    }
    default:
        walker = EnumUnderTest{};
        break;
    }
}

// CopyFrom into target from another bag, from itself, from nothing or from a bag of the first
// interface version over any bag but the target (which would be a copy into itself that the
// target cannot recognise).
void Session::copyInto(BagUnderTest& target)
{
    trace(" copy");
    CcxDynamicPropertyBag& copier = concrete(target.bag.Get());
    switch (m_input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        BagUnderTest& source = anyBag();
        trace(" from bag %td", &source - m_bags.data());
        check(copier.CopyFrom(source.bag.Get()) == S_OK, "CopyFrom");
        // Copying a bag into itself keeps what it holds, marks included.
        if (&source != &target) {
            target.model.values = source.model.values;
            target.model.modified = source.model.modified;
        }
        break;
    }
    case 1:
        trace(" from nothing");
        check(copier.CopyFrom(nullptr) == E_POINTER, "CopyFrom of nothing");
        break;
    default: {
        BagUnderTest* source = &anyBag();
        if (source == &target) source = &m_bags[(std::size_t(source - m_bags.data()) + 1) % 3];
        // A tag whose type the old bag reports as one no bag stores stops the copy there.
        trace(" from an old bag over bag %td", source - m_bags.data());
        const uint32_t oddTag = m_input.ConsumeBool() ? anyTag() : 0;
        CQVComPtr<IcxSysPropertyBag> old = FirstVersionBag::Create(source->bag.Get(), oddTag);
        check(bool(old), "a bag of the first version");
        const HRESULT result = copier.CopyFrom(old.Get());
        const bool stops = oddTag != 0 && source->model.values.contains(oddTag);
        check(result == (stops ? E_FAIL : S_OK), "CopyFrom a bag of the first version");

        // Every value arrives as it is, timestamps through calendar time. A copy that stops
        // keeps the values before the odd tag, each marked by its setter; a whole copy has no
        // marks, since the old bag has none to give.
        target.model.values.clear();
        target.model.modified.clear();
        for (const auto& [tag, value] : source->model.values) {
            if (stops && tag == oddTag) break;
            Value copied = value;
            if (value.type == kTagTypeTimestamp) {
                cxSysAttrTimestampUTC time{};
                std::memcpy(&time, value.bytes.data(), sizeof time);
                copied.bytes = bytesOf(throughCalendar(time));
            }
            target.model.values[tag] = copied;
            if (stops) target.model.modified.insert(tag);
        }
        break;
    }
    }
}

// Clone of any bag in place of the target: the same values, no marks, no holds.
void Session::cloneInto(BagUnderTest& target)
{
    trace(" clone");
    BagUnderTest& source = anyBag();
    trace(" of bag %td", &source - m_bags.data());
    CQVComPtr<IcxSysPropertyBag> copy;
    check(source.bag->Clone(copy.Put()) == S_OK && copy, "Clone");
    CQVComPtr<IcxSysPropertyBag4> newest;
    check(copy.As(newest) == S_OK, "a clone answers the newest interface");
    BagModel model;
    model.values = source.model.values;
    checkHolds(newest.Get(), model);
    releaseHolds(target);
    target.bag = std::move(newest);
    target.model = std::move(model);
}

void Session::checkIdentity(BagUnderTest& slot)
{
    trace(" identity");
    IcxSysPropertyBag4* bag = slot.bag.Get();
    for (const IID* iid : {&IID_IUnknown, &IID_IcxSysPropertyBag, &IID_IcxSysPropertyBag2,
                           &IID_IcxSysPropertyBag3, &IID_IcxSysPropertyBag4}) {
        void* face = nullptr;
        check(bag->QueryInterface(*iid, &face) == S_OK && face == static_cast<IUnknown*>(bag),
              "a bag answers each of its interfaces with itself");
        static_cast<IUnknown*>(face)->Release();
    }
    void* face = bag;
    check(bag->QueryInterface(IID_IcxSysEnumPropertyTag, &face) == E_NOINTERFACE && face == nullptr,
          "a bag is no enumerator");
}

void Session::step()
{
    BagUnderTest& slot = anyBag();
    const int operation = m_input.ConsumeIntegralInRange<int>(0, 9);
    trace("bag %td, operation %d:", &slot - m_bags.data(), operation);
    switch (operation) {
    case 0:
    case 1:
        setValue(slot, m_input.ConsumeIntegralInRange<int>(0, 7));
        break;
    case 2:
    case 3:
        getValue(slot, m_input.ConsumeIntegralInRange<int>(0, 10));
        break;
    case 4:
        marks(slot, m_input.ConsumeIntegralInRange<int>(0, 6));
        break;
    case 5:
        enumerate(slot, m_input.ConsumeBool());
        break;
    case 6:
        walk(anyEnum(), m_input.ConsumeIntegralInRange<int>(0, 6));
        trace("\n");
        return;
    case 7:
        copyInto(slot);
        break;
    case 8:
        cloneInto(slot);
        break;
    default:
        if (m_input.ConsumeBool()) {
            checkIdentity(slot);
        } else {
            // The bag goes; a new empty one takes its place.
            releaseHolds(slot);
            slot = BagUnderTest{newBag(), {}};
        }
        break;
    }
    trace("\n");
    checkHolds(slot.bag.Get(), slot.model);
}

void checkNothingLeft()
{
    check(CQVComObject<CcxDynamicPropertyBag>::LiveCount() == 0, "a bag left alive");
    check(CQVComObject<CcxSysEnumPropertyTagsSTL>::LiveCount() == 0, "an enumerator left alive");
    check(CQVComObject<CcxEnumPropertyTagsBase>::LiveCount() == 0, "an enumerator clone left");
    check(CQVComObject<FirstVersionBag>::LiveCount() == 0, "an old bag left alive");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_trace = std::getenv("PROPBAG_OPS_TRACE") != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    {
        Session session(input);
        for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step)
            session.step();
    }
    checkNothingLeft();
    return 0;
}
