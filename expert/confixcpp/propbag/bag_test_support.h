// Helpers for the bag tests: what a bag holds, read through its interface, so that a test can
// compare a bag before and after an operation, and a bag filled with one value of every type.
#pragma once

#include "confixcpp/com_ptr.h"
#include "confixcpp/propbag/dynamic_property_bag.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxpropvalues.h>
#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace propbagtest {

inline constexpr GUID kSomeGuid = {
    0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};
// 2024-06-15 12:34:56.5 UTC.
inline constexpr cxSysAttrTimestampUTC kSomeTime = {uint64_t(1) << 63,
                                                    int64_t(1718454896) + 2082844800};

// Every tag an enumerator lists from its position on.
inline std::vector<uint32_t> tagsOf(IcxSysEnumPropertyTag* tags)
{
    std::vector<uint32_t> out;
    if (tags == nullptr) return out;
    uint32_t tag = 0;
    while (tags->Next(1, &tag, nullptr) == S_OK)
        out.push_back(tag);
    return out;
}

inline std::vector<uint32_t> tagsOf(IcxSysPropertyBag* bag)
{
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    const HRESULT result = bag->EnumTags(tags.Put());
    EXPECT_TRUE(result == S_OK || result == S_FALSE);
    return tagsOf(tags.Get());
}

inline std::vector<uint32_t> modifiedTagsOf(IcxSysPropertyBag3* bag)
{
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    const HRESULT result = bag->EnumModifiedTags(tags.Put());
    EXPECT_TRUE(result == S_OK || result == S_FALSE);
    return tagsOf(tags.Get());
}

template <typename T> std::string bytesOf(const T& value)
{
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// One stored value: its tag, type code and the bytes of the value (the units of a string; "null"
// for a null string).
struct Entry {
    uint32_t tag;
    uint32_t type;
    std::string bytes;
    friend bool operator==(const Entry&, const Entry&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{tag " << entry.tag << ", type " << entry.type << ", " << entry.bytes.size()
               << " bytes}";
}

struct Contents {
    std::vector<Entry> values;
    std::vector<uint32_t> modified;
    friend bool operator==(const Contents&, const Contents&) = default;
};

inline Entry entryOf(IcxSysPropertyBag* bag, uint32_t tag)
{
    Entry entry{tag, 0, {}};
    EXPECT_EQ(bag->GetTagType(tag, &entry.type), S_OK) << tag;
    switch (entry.type) {
    case kTagTypeBool: {
        BOOL value = FALSE;
        EXPECT_EQ(bag->GetBool(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    case kTagTypeLong: {
        int32_t value = 0;
        EXPECT_EQ(bag->GetLong(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    case kTagTypeULong: {
        uint32_t value = 0;
        EXPECT_EQ(bag->GetULong(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    case kTagTypeDouble: {
        double value = 0;
        EXPECT_EQ(bag->GetDouble(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    case kTagTypeGuid: {
        GUID value{};
        EXPECT_EQ(bag->GetGuid(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    case kTagTypeString: {
        BSTR value = nullptr;
        EXPECT_EQ(bag->GetString(tag, &value), S_OK);
        entry.bytes = value == nullptr ? std::string("null")
                                       : std::string(reinterpret_cast<const char*>(value),
                                                     SysStringLen(value) * sizeof(OLECHAR));
        SysFreeString(value);
        break;
    }
    case kTagTypeTimestamp: {
        CQVComPtr<IcxSysPropertyBag3> newer;
        EXPECT_EQ(CQVComPtr<IcxSysPropertyBag>(bag).As(newer), S_OK);
        cxSysAttrTimestampUTC value{};
        EXPECT_EQ(newer->GetTimestamp(tag, &value), S_OK);
        entry.bytes = bytesOf(value);
        break;
    }
    default:
        ADD_FAILURE() << "type " << entry.type << " of tag " << tag;
    }
    return entry;
}

inline Contents contentsOf(IcxSysPropertyBag3* bag)
{
    Contents contents;
    for (uint32_t tag : tagsOf(bag))
        contents.values.push_back(entryOf(bag, tag));
    contents.modified = modifiedTagsOf(bag);
    return contents;
}

// One value of every type under base + 1 ... base + 7 (type code order), and a null string
// under base + 8.
inline void fillOneOfEach(IcxSysPropertyBag3* bag, uint32_t base)
{
    ASSERT_EQ(bag->SetBool(base + 1, TRUE), S_OK);
    ASSERT_EQ(bag->SetLong(base + 2, -5), S_OK);
    ASSERT_EQ(bag->SetULong(base + 3, 0xFFFFFFF0u), S_OK);
    ASSERT_EQ(bag->SetDouble(base + 4, 2.5), S_OK);
    ASSERT_EQ(bag->SetGuid(base + 5, kSomeGuid), S_OK);
    ASSERT_EQ(bag->SetString(base + 6, OLESTR("PCIe-KX16 host card")), S_OK);
    ASSERT_EQ(bag->SetTimestamp(base + 7, kSomeTime), S_OK);
    ASSERT_EQ(bag->SetString(base + 8, nullptr), S_OK);
}

// A new bag, uncounted, with one reference, as the expert's own code holds it (CopyFrom is not
// part of the interface).
inline CQVComPtr<CcxDynamicPropertyBagObject> newBagObject()
{
    CQVComPtr<CcxDynamicPropertyBagObject> bag;
    EXPECT_EQ(CcxDynamicPropertyBagObject::CreateInstance(bag), S_OK);
    return bag;
}

// The same, as a host holds it: through the newest interface.
inline CQVComPtr<IcxSysPropertyBag4> newBag()
{
    return newBagObject();
}

} // namespace propbagtest
