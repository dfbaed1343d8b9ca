// The value objects a property bag stores: CcxPropertyValue holds the type code GetTagType
// reports, CcxTemplatePropertyValue<T> the value itself. Whether a stored value has the type an
// operation asks for is decided by its run-time class (As<T>), never by converting.
#pragma once

#include "confixcpp/propbag/cqv_bstr.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxpropvalues.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

// The type code of each value type a bag stores; there is no code for any other type.
template <typename T> struct CcxPropertyTypeCode;
template <> struct CcxPropertyTypeCode<bool> {
    static constexpr uint32_t value = kTagTypeBool;
};
template <> struct CcxPropertyTypeCode<int32_t> {
    static constexpr uint32_t value = kTagTypeLong;
};
template <> struct CcxPropertyTypeCode<uint32_t> {
    static constexpr uint32_t value = kTagTypeULong;
};
template <> struct CcxPropertyTypeCode<double> {
    static constexpr uint32_t value = kTagTypeDouble;
};
template <> struct CcxPropertyTypeCode<GUID> {
    static constexpr uint32_t value = kTagTypeGuid;
};
template <> struct CcxPropertyTypeCode<CqvBStr> {
    static constexpr uint32_t value = kTagTypeString;
};
template <> struct CcxPropertyTypeCode<cxSysAttrTimestampUTC> {
    static constexpr uint32_t value = kTagTypeTimestamp;
};

template <typename T> class CcxTemplatePropertyValue;

class CcxPropertyValue {
public:
    CcxPropertyValue(const CcxPropertyValue&) = delete;
    CcxPropertyValue& operator=(const CcxPropertyValue&) = delete;
    virtual ~CcxPropertyValue() = default;

    uint32_t Type() const noexcept { return m_type; }

    // A new object of the same class holding a copy of the value; throws std::bad_alloc.
    virtual std::unique_ptr<CcxPropertyValue> Duplicate() const = 0;

    // This value as a T value, or null when it holds another type.
    template <typename T> CcxTemplatePropertyValue<T>* As() noexcept
    {
        return dynamic_cast<CcxTemplatePropertyValue<T>*>(this);
    }
    template <typename T> const CcxTemplatePropertyValue<T>* As() const noexcept
    {
        return dynamic_cast<const CcxTemplatePropertyValue<T>*>(this);
    }

protected:
    // Only CcxTemplatePropertyValue makes values, so the code always matches the class.
    explicit CcxPropertyValue(uint32_t type) noexcept : m_type(type) {}

private:
    uint32_t m_type;
};

template <typename T> class CcxTemplatePropertyValue final : public CcxPropertyValue {
public:
    static constexpr uint32_t kType = CcxPropertyTypeCode<T>::value;

    explicit CcxTemplatePropertyValue(T value) noexcept(std::is_nothrow_move_constructible_v<T>)
        : CcxPropertyValue(kType), m_value(std::move(value))
    {
    }

    std::unique_ptr<CcxPropertyValue> Duplicate() const override
    {
        return std::make_unique<CcxTemplatePropertyValue>(m_value);
    }

    T& Value() noexcept { return m_value; }
    const T& Value() const noexcept { return m_value; }

private:
    T m_value;
};
