// What a capture records of each call of the four driver libraries: the function's library, its
// parameters in declaration order, each with its name and the form its value takes in a capture
// line, and the form of its answer. The recorders write their lines after this table and the
// simulated system reads captures after it, so the two can never disagree on a name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvkylcap {

enum class eLibrary : uint8_t { LinkManager, Bridge, CabledPcie, ChassisQuery };
inline constexpr std::size_t kLibraryCount = 4;

// The library's name without platform decoration (qvkylmgr.dll, libqvkylmgr.so).
constexpr std::string_view libraryName(eLibrary library)
{
    constexpr std::string_view kNames[] = {"qvkylmgr", "qvpcibrd", "qvcpcie", "qvqpxi"};
    return kNames[static_cast<std::size_t>(library)];
}

// How a parameter's value is written:
//   Scalar        a number as passed
//   Pointee       a pointer to one number: null, or {"in": before, "out": after}
//   OutArray      a buffer of numbers the call fills: null, or {"size": entries it holds,
//                 "out": [the entries written]}; the size is the count pointer's value on entry
//   FixedText     a buffer of 256 bytes the call writes a text into: {"size": 256, "out": text}
//   SizedText     a text buffer whose size the next parameter gives: null, or {"size": bytes,
//                 "out": text}
//   TextIn        a NUL-terminated text the call reads: null, or the text
//   BoundedText   a text the call reads within the byte count that follows it: null, or
//                 {"size": byte count, "in": text}
//   BytesIn       bytes the call reads, as many as the byte count that follows: null, or
//                 {"size": byte count, "hex": the bytes in hexadecimal}
//   Status        the caller's status record: null, or {"in": {"code", "text"}, "out": ...}
//   Unread        a pointer passed through and never read: null, or "not null"
// A text is a JSON string when its bytes are UTF-8, otherwise {"hex": its bytes}; a text that
// fills its buffer without a NUL is marked "terminated": false beside it.
enum class eParameter : uint8_t {
    Scalar,
    Pointee,
    OutArray,
    FixedText,
    SizedText,
    TextIn,
    BoundedText,
    BytesIn,
    Status,
    Unread,
};

// How the answer is written: a signed status, an unsigned number (a handle, flags, an iterator
// position), a text the answer points to (null for 0), or nothing (null).
enum class eAnswer : uint8_t { Status, Number, Text, Nothing };

struct tParameter {
    std::string_view name;
    eParameter kind;
};

inline constexpr std::size_t kMaxParameters = 8;

struct tCallSchema {
    std::string_view function;
    eLibrary library;
    eAnswer answer;
    std::size_t parameterCount;
    std::array<tParameter, kMaxParameters> parameters;
};

namespace schema_detail {

using enum eParameter;
using L = eLibrary;
using A = eAnswer;

template <typename... Parameters>
constexpr tCallSchema call(std::string_view function, eLibrary library, eAnswer answer,
                           Parameters... parameters)
{
    return tCallSchema{
        function, library, answer, sizeof...(Parameters), {tParameter(parameters)...}};
}

// A parameter by its name and kind.
constexpr tParameter p(std::string_view name, eParameter kind)
{
    return {name, kind};
}

inline constexpr tParameter kStatus{"status", Status};

// clang-format off
inline constexpr tCallSchema kTable[] = {
    call("kylManager_initialize", L::LinkManager, A::Status, p("options", Scalar), p("session", Pointee)),
    call("kylManager_finalize", L::LinkManager, A::Status, p("session", Scalar)),
    call("kylManager_waitForNotification", L::LinkManager, A::Status, p("session", Scalar), p("value", Scalar)),
    call("kylManager_getDeviceHandle", L::LinkManager, A::Status, p("session", Scalar), p("index", Scalar), p("unused1", Scalar), p("unused2", Scalar), p("handle", Pointee)),
    call("kylManager_getDeviceHandles", L::LinkManager, A::Status, p("session", Scalar), p("handles", OutArray), p("count", Pointee)),
    call("kylManager_getDeviceAttributeI32", L::LinkManager, A::Status, p("session", Scalar), p("device", Scalar), p("attribute", Scalar), p("value", Pointee)),
    call("kylManager_getDeviceAttributeUTF8", L::LinkManager, A::Status, p("session", Scalar), p("device", Scalar), p("attribute", Scalar), p("text", FixedText)),

    call("QvPciBrd_OpenSession", L::Bridge, A::Status, p("options", Scalar), p("session", Pointee)),
    call("QvPciBrd_CloseSession", L::Bridge, A::Status, p("session", Scalar)),
    call("QvPciBrd_FindBridgesByPciIds", L::Bridge, A::Status, p("session", Scalar), p("vendor", Scalar), p("device", Scalar), p("subsystemVendor", Scalar), p("subsystem", Scalar), p("bridges", OutArray), p("count", Pointee)),
    call("QvPciBrd_FindBridgeByAddress", L::Bridge, A::Status, p("session", Scalar), p("bus", Scalar), p("device", Scalar), p("function", Scalar), p("bridge", Pointee)),
    call("QvPciBrd_FindBridgeBySlotPath", L::Bridge, A::Status, p("session", Scalar), p("slotPath", TextIn), p("bridge", Pointee)),
    call("QvPciBrd_FindParentBridgeForBus", L::Bridge, A::Status, p("session", Scalar), p("bus", Scalar), p("bridge", Pointee)),
    call("QvPciBrd_GetBridgeParent", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("parent", Pointee)),
    call("QvPciBrd_GetBridgeChildren", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("bridges", OutArray), p("count", Pointee)),
    call("QvPciBrd_GetBusChildren", L::Bridge, A::Status, p("session", Scalar), p("bus", Scalar), p("bridges", OutArray), p("count", Pointee)),
    call("QvPciBrd_GetRootBuses", L::Bridge, A::Status, p("session", Scalar), p("buses", OutArray), p("count", Pointee)),
    call("QvPciBrd_GetBridgeAddress", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("bus", Pointee), p("device", Pointee), p("function", Pointee)),
    call("QvPciBrd_GetBridgeSlotPath", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("text", SizedText), p("size", Pointee)),
    call("QvPciBrd_GetBridgeIds", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("vendor", Pointee), p("device", Pointee), p("subsystemVendor", Pointee), p("subsystem", Pointee)),
    call("QvPciBrd_SetAttributeU32", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("attribute", Scalar), p("value", Scalar)),
    call("QvPciBrd_GetAttributeU32", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("attribute", Scalar), p("value", Pointee)),
    call("QvPciBrd_OpenBridge", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar)),
    call("QvPciBrd_CloseBridge", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar)),
    call("QvPciBrd_EepromUpdate", L::Bridge, A::Status, p("session", Scalar), p("bridge", Scalar), p("wordA", Scalar), p("wordB", Scalar), p("valueA", Scalar), p("valueB", Scalar), p("valueC", Scalar), p("data", Unread)),

    call("CabledPcie_OpenSession", L::CabledPcie, A::Status, p("session", Pointee)),
    call("CabledPcie_CloseSession", L::CabledPcie, A::Status, p("session", Scalar)),
    call("CabledPcie_GetDevices", L::CabledPcie, A::Status, p("session", Scalar), p("ids", OutArray), p("count", Pointee)),
    call("CabledPcie_OpenDeviceByPciLocation", L::CabledPcie, A::Status, p("session", Scalar), p("bus", Scalar), p("device", Scalar), p("function", Scalar), p("id", Pointee)),
    call("CabledPcie_OpenDeviceByDeviceIdentifier", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar)),
    call("CabledPcie_CloseDevice", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar)),
    call("CabledPcie_LoadFirmwareImage", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar), p("target", Scalar), p("version", Scalar), p("image", BytesIn), p("byteCount", Scalar)),
    call("CabledPcie_ApplyFirmware", L::CabledPcie, A::Status, p("session", Scalar), p("option", Scalar), p("id", Scalar)),
    call("CabledPcie_GetAttributeUTF8", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar), p("attribute", Scalar), p("buffer", SizedText), p("size", Pointee)),
    call("CabledPcie_GetAttributeU32", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar), p("attribute", Scalar), p("value", Pointee)),
    call("CabledPcie_SetAttributeUTF8", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar), p("attribute", Scalar), p("text", BoundedText), p("byteCount", Scalar)),
    call("CabledPcie_SetAttributeU32", L::CabledPcie, A::Status, p("session", Scalar), p("id", Scalar), p("attribute", Scalar), p("value", Scalar)),

    call("qvqpxi_openPXISession", L::ChassisQuery, A::Number, p("options", Scalar), kStatus),
    call("qvqpxi_openChassisByNumber", L::ChassisQuery, A::Number, p("session", Scalar), p("number", Scalar), kStatus),
    call("qvqpxi_openSlotByNumber", L::ChassisQuery, A::Number, p("chassis", Scalar), p("number", Scalar), kStatus),
    call("qvqpxi_openDeviceByAddr", L::ChassisQuery, A::Number, p("session", Scalar), p("address", Scalar), kStatus),
    call("qvqpxi_openContainingItem", L::ChassisQuery, A::Number, p("item", Scalar), p("kind", Scalar), kStatus),
    call("qvqpxi_getU32Attribute", L::ChassisQuery, A::Number, p("item", Scalar), p("attribute", Scalar), kStatus),
    call("qvqpxi_getStringAttribute", L::ChassisQuery, A::Text, p("item", Scalar), p("attribute", Scalar), kStatus),
    call("qvqpxi_getItemContainer", L::ChassisQuery, A::Number, p("item", Scalar), p("kind", Scalar), kStatus),
    call("qvqpxi_duplicateItemContainer", L::ChassisQuery, A::Number, p("container", Scalar), kStatus),
    call("qvqpxi_ItemIterator_begin", L::ChassisQuery, A::Number, p("container", Scalar), kStatus),
    call("qvqpxi_ItemIterator_nextItem", L::ChassisQuery, A::Number, p("container", Scalar), p("iterator", Pointee), kStatus),
    call("qvqpxi_ItemIterator_end", L::ChassisQuery, A::Number, p("container", Scalar), kStatus),
    call("qvqpxi_destroyItemContainer", L::ChassisQuery, A::Nothing, p("container", Scalar)),
    call("qvqpxi_duplicate", L::ChassisQuery, A::Number, p("item", Scalar), kStatus),
    call("qvqpxi_close", L::ChassisQuery, A::Nothing, p("item", Scalar)),
    call("qvqpxi_waitForSessionInvalidation", L::ChassisQuery, A::Number, p("session", Scalar), p("timeout", Scalar), kStatus),
    call("qvqpxi_cancelWaitForInvalidation", L::ChassisQuery, A::Nothing, p("session", Scalar)),
};
// clang-format on

} // namespace schema_detail

inline constexpr const auto& kCallSchemas = schema_detail::kTable;
inline constexpr std::size_t kFunctionCount = std::size(kCallSchemas);

// Negative answers that describe the system rather than a failure: an attribute the device lacks,
// a buffer too small for the size query that asks it, a bridge or card that is not there.
constexpr bool isDescriptiveAnswer(eLibrary library, int32_t status)
{
    switch (library) {
    case eLibrary::LinkManager:
        return status == -388804;
    case eLibrary::Bridge:
        return status == -313002 || status == -313003;
    case eLibrary::CabledPcie:
        return status == -388838 || status == -388839 || status == -388840;
    case eLibrary::ChassisQuery:
        return false;
    }
    return false;
}

// The schema of the function exported under name; null for a name no library exports.
constexpr const tCallSchema* callSchema(std::string_view function)
{
    for (const tCallSchema& schema : kCallSchemas)
        if (schema.function == function) return &schema;
    return nullptr;
}

// The index of a function in kCallSchemas; the recorders name their functions by it.
constexpr std::size_t functionIndex(std::string_view function)
{
    for (std::size_t i = 0; i < kFunctionCount; ++i)
        if (kCallSchemas[i].function == function) return i;
    return kFunctionCount;
}

} // namespace qvkylcap
