#include "capture_reader.h"

#include "call_behaviour.h"
#include "json_document.h"
#include "known_attributes.h"
#include "qvkylcap/call_schema.h"
#include "qvkylcap/capture_format.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace qvsim {

namespace {

using nlohmann::json;
using qvkylcap::eAnswer;
using qvkylcap::eParameter;
using qvkylcap::tCallSchema;

// Why a line cannot be taken; reading stops before it.
struct BadLine {
    std::string reason;
};

[[noreturn]] void bad(std::string reason)
{
    throw BadLine{std::move(reason)};
}

const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json& required(const json& object, const char* key, const std::string& where)
{
    const json* found = member(object, key);
    if (found == nullptr) bad(where + " lacks \"" + key + "\"");
    return *found;
}

uint64_t unsignedOf(const json& value, const std::string& what)
{
    if (!value.is_number_integer() ||
        (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0))
        bad(what + " is not a whole number of 0 or more");
    return value.get<uint64_t>();
}

int64_t signedOf(const json& value, const std::string& what, int64_t min, int64_t max)
{
    if (!value.is_number_integer()) bad(what + " is not a whole number");
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
        bad(what + " is out of range");
    const int64_t number = value.get<int64_t>();
    if (number < min || number > max) bad(what + " is out of range");
    return number;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string bytesOfHex(const std::string& digits, const std::string& what)
{
    if (digits.size() % 2 != 0) bad(what + " has an odd number of hexadecimal digits");
    std::string bytes(digits.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(digits[2 * i]);
        const int low = hexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0) bad(what + " holds a character that is no hexadecimal digit");
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// A text: a JSON string, or {"hex": "..."}.
std::string textOf(const json& value, const std::string& what)
{
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.size() == 1 && value.contains("hex") && value["hex"].is_string())
        return bytesOfHex(value["hex"].get<std::string>(), what);
    bad(what + " is not a text");
}

// A buffer's text with its "terminated" flag, checked against the buffer's size.
std::optional<std::string> bufferText(const json& buffer, const char* key, uint64_t size,
                                      const std::string& what)
{
    const json& text = required(buffer, key, what);
    const json* terminated = member(buffer, "terminated");
    if (terminated != nullptr && !terminated->is_boolean())
        bad(what + ": \"terminated\" is not true or false");
    if (text.is_null()) return std::nullopt;
    std::string bytes = textOf(text, what);
    const bool withNul = terminated == nullptr || terminated->get<bool>();
    if (withNul ? bytes.size() >= size : bytes.size() != size)
        bad(what + ": its text of " + std::to_string(bytes.size()) +
            " bytes does not match its size " + std::to_string(size));
    return bytes;
}

void allowOnly(const json& object, std::initializer_list<const char*> keys, const std::string& what)
{
    for (const auto& item : object.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
            bad(what + " has an unknown member \"" + item.key() + "\"");
    }
}

void checkRecord(const json& record, const std::string& what)
{
    if (!record.is_object()) bad(what + " is not a status record");
    allowOnly(record, {"code", "text"}, what);
    signedOf(required(record, "code", what), what + ": its code", INT32_MIN, INT32_MAX);
    const json& text = required(record, "text", what);
    if (!text.is_null()) textOf(text, what + ": its text");
}

// Checks one argument against its form; the byte count that follows a buffer is next.
void checkParameter(const qvkylcap::tParameter& parameter, const json& value, const json* next,
                    const std::string& function)
{
    const std::string what = function + " argument \"" + std::string(parameter.name) + "\"";
    if (parameter.kind == eParameter::Scalar) {
        unsignedOf(value, what);
        return;
    }
    if (value.is_null()) return;
    switch (parameter.kind) {
    case eParameter::Pointee:
        if (!value.is_object()) bad(what + " is neither null nor {\"in\", \"out\"}");
        allowOnly(value, {"in", "out"}, what);
        signedOf(required(value, "in", what), what, INT64_MIN, INT64_MAX);
        signedOf(required(value, "out", what), what, INT64_MIN, INT64_MAX);
        return;
    case eParameter::OutArray: {
        if (!value.is_object()) bad(what + " is not a buffer");
        allowOnly(value, {"size", "out"}, what);
        const uint64_t size = unsignedOf(required(value, "size", what), what + ": its size");
        const json& entries = required(value, "out", what);
        if (!entries.is_array()) bad(what + ": \"out\" is not an array");
        if (entries.size() > size)
            bad(what + ": " + std::to_string(entries.size()) + " entries do not fit its size " +
                std::to_string(size));
        for (const json& entry : entries)
            unsignedOf(entry, what + ": an entry");
        return;
    }
    case eParameter::FixedText:
    case eParameter::SizedText: {
        if (!value.is_object()) bad(what + " is not a buffer");
        allowOnly(value, {"size", "out", "terminated"}, what);
        const uint64_t size = unsignedOf(required(value, "size", what), what + ": its size");
        if (parameter.kind == eParameter::FixedText && size != 256)
            bad(what + ": its size is not 256");
        bufferText(value, "out", size, what);
        return;
    }
    case eParameter::TextIn:
        textOf(value, what);
        return;
    case eParameter::BoundedText:
    case eParameter::BytesIn: {
        if (!value.is_object()) bad(what + " is not a buffer");
        const uint64_t size = unsignedOf(required(value, "size", what), what + ": its size");
        if (next == nullptr || !next->is_number_unsigned() || next->get<uint64_t>() != size)
            bad(what + ": its size differs from the byte count passed with it");
        if (parameter.kind == eParameter::BoundedText) {
            allowOnly(value, {"size", "in", "terminated"}, what);
            if (!bufferText(value, "in", size, what)) bad(what + ": \"in\" is null");
        } else {
            allowOnly(value, {"size", "hex"}, what);
            const json& hex = required(value, "hex", what);
            if (!hex.is_string()) bad(what + ": \"hex\" is not a text");
            if (bytesOfHex(hex.get<std::string>(), what).size() != size)
                bad(what + ": its bytes do not match its size " + std::to_string(size));
        }
        return;
    }
    case eParameter::Status:
        if (!value.is_object()) bad(what + " is not {\"in\", \"out\"}");
        allowOnly(value, {"in", "out"}, what);
        checkRecord(required(value, "in", what), what + " in");
        checkRecord(required(value, "out", what), what + " out");
        return;
    case eParameter::Unread:
        if (value != "not null") bad(what + " is neither null nor \"not null\"");
        return;
    case eParameter::Scalar:
        return;
    }
}

struct Call {
    const tCallSchema* schema = nullptr;
    DriverFunction function{};
    const json* arguments = nullptr;
    const json* answer = nullptr;
    bool noRealLibrary = false;

    const json& argument(const char* name) const { return (*arguments)[name]; }
    uint64_t scalar(const char* name) const { return argument(name).get<uint64_t>(); }
    // The value a pointer argument came back with, when it was not null.
    std::optional<int64_t> out(const char* name) const
    {
        const json& value = argument(name);
        if (!value.is_object()) return std::nullopt;
        return value["out"].get<int64_t>();
    }
    int64_t status() const { return answer->is_number_integer() ? answer->get<int64_t>() : 0; }
};

Call checkCall(const json& line, uint64_t expectedSequence)
{
    if (!line.is_object()) bad("the line is not a JSON object");
    allowOnly(line, {"seq", "t", "thread", "lib", "fn", "args", "answer", "dur", "recorder"},
              "the call");
    const uint64_t sequence = unsignedOf(required(line, "seq", "the call"), "\"seq\"");
    if (sequence != expectedSequence)
        bad("sequence number " + std::to_string(sequence) + " where " +
            std::to_string(expectedSequence) + " comes next");
    for (const char* time : {"t", "dur"}) {
        const json& value = required(line, time, "the call");
        if (!value.is_number() || value.get<double>() < 0)
            bad(std::string("\"") + time + "\" is not a number of seconds");
    }
    unsignedOf(required(line, "thread", "the call"), "\"thread\"");
    const json& name = required(line, "fn", "the call");
    if (!name.is_string()) bad("\"fn\" is not a text");
    Call call;
    call.schema = qvkylcap::callSchema(name.get<std::string>());
    const std::optional<DriverFunction> function = driverFunctionNamed(name.get<std::string>());
    if (call.schema == nullptr || !function)
        bad("\"" + name.get<std::string>() + "\" is no function of the driver libraries");
    call.function = *function;
    const std::string& fn = name.get_ref<const std::string&>();
    const json& library = required(line, "lib", fn);
    if (library != std::string(qvkylcap::libraryName(call.schema->library)))
        bad(fn + " is not a function of " + library.dump());
    const json& arguments = required(line, "args", fn);
    if (!arguments.is_object() || arguments.size() != call.schema->parameterCount)
        bad(fn + " takes " + std::to_string(call.schema->parameterCount) + " arguments");
    for (std::size_t i = 0; i < call.schema->parameterCount; ++i) {
        const qvkylcap::tParameter& parameter = call.schema->parameters[i];
        const std::string key(parameter.name);
        const json* next =
            i + 1 < call.schema->parameterCount
                ? member(arguments, std::string(call.schema->parameters[i + 1].name).c_str())
                : nullptr;
        checkParameter(parameter, required(arguments, key.c_str(), fn), next, fn);
    }
    call.arguments = &arguments;
    call.answer = &required(line, "answer", fn);
    switch (call.schema->answer) {
    case eAnswer::Status:
        signedOf(*call.answer, fn + ": its answer", INT32_MIN, INT32_MAX);
        break;
    case eAnswer::Number:
        unsignedOf(*call.answer, fn + ": its answer");
        break;
    case eAnswer::Text:
        if (!call.answer->is_null()) textOf(*call.answer, fn + ": its answer");
        break;
    case eAnswer::Nothing:
        if (!call.answer->is_null()) bad(fn + " answers nothing");
        break;
    }
    if (const json* recorder = member(line, "recorder")) {
        if (!recorder->is_string()) bad("\"recorder\" is not a text");
        call.noRealLibrary = true;
    }
    return call;
}

CallArguments argumentsOf(const Call& call)
{
    CallArguments arguments;
    bool withText = false;
    for (std::size_t i = 0; i < call.schema->parameterCount; ++i) {
        const qvkylcap::tParameter& parameter = call.schema->parameters[i];
        const json& value = call.argument(std::string(parameter.name).c_str());
        if (parameter.kind == eParameter::Scalar) {
            if (arguments.count < QVKYLSIM_MAX_ARGUMENTS)
                arguments.values[arguments.count++] = value.get<uint64_t>();
        } else if (!withText && !value.is_null() &&
                   (parameter.kind == eParameter::TextIn ||
                    parameter.kind == eParameter::BoundedText)) {
            withText = true;
            const std::string text = textOf(
                parameter.kind == eParameter::TextIn ? value : value["in"], parameter.name.data());
            arguments.withText(text.c_str(), text.size());
        }
    }
    return arguments;
}

// A text a call handed out (the link manager's 256 bytes, a sized buffer).
std::optional<std::string> textHandedOut(const Call& call, const char* name)
{
    const json& buffer = call.argument(name);
    if (!buffer.is_object() || buffer["out"].is_null()) return std::nullopt;
    std::string text = textOf(buffer["out"], name);
    return text;
}

// What a failure answered: the status to give the same call here, when the system's own state
// does not give it (an attribute that is absent answers "unavailable" by itself).
std::optional<int32_t> failureOf(const Call& call, bool& keepResult)
{
    keepResult = false;
    if (call.schema->answer == eAnswer::Status) {
        const auto status = static_cast<int32_t>(call.status());
        if (status > 0 ||
            (status < 0 && !qvkylcap::isDescriptiveAnswer(call.schema->library, status)))
            return status;
        return std::nullopt;
    }
    if (call.schema->answer == eAnswer::Nothing) return std::nullopt;
    const json* found = member(*call.arguments, "status");
    if (found == nullptr || !found->is_object()) return std::nullopt;
    const json& record = *found;
    const auto code = static_cast<int32_t>(record["out"]["code"].get<int64_t>());
    if (code == 0 || code == record["in"]["code"].get<int64_t>()) return std::nullopt;
    keepResult = !call.answer->is_null() && *call.answer != 0;
    return code;
}

struct BridgeDraft {
    std::optional<SlotPath> path;
    std::optional<std::array<uint8_t, 3>> address;
    std::optional<std::array<uint32_t, 4>> ids;
    std::map<uint32_t, uint32_t> attributes;
};

struct CardDraft {
    std::optional<std::array<uint8_t, 3>> location;
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, uint32_t> numbers;
};

struct FailureTrack {
    int32_t status = 0;
    uint32_t callsBefore = 0; // calls of the same identity before the first failure
    uint32_t failing = 0;
    bool sameStatus = true;
    bool keepResult = false;
};

// Builds the simulated system from the calls, first answer first.
class SystemBuilder {
public:
    void take(const Call& call)
    {
        const CallIdentity identity = identityOf(call.function, argumentsOf(call));
        m_reading.answered.insert(identity);
        uint32_t& seen = m_calls[identity];
        bool keepResult = false;
        if (const std::optional<int32_t> status = failureOf(call, keepResult)) {
            const auto [track, added] = m_failures.try_emplace(identity);
            if (added) {
                track->second.status = *status;
                track->second.callsBefore = seen;
                track->second.keepResult = keepResult;
            } else if (track->second.status != *status) {
                track->second.sameStatus = false;
            }
            ++track->second.failing;
        }
        ++seen;
        if (call.noRealLibrary) return;
        const std::string_view name = call.schema->function;
        if (call.schema->library == qvkylcap::eLibrary::ChassisQuery) {
            takeChassisQuery(call, name);
            return;
        }
        const int64_t status = call.status();
        if (name == "kylManager_getDeviceHandles") takeDeviceList(call, status);
        if (name == "kylManager_getDeviceAttributeI32") takeAttribute(call, status, false);
        if (name == "kylManager_getDeviceAttributeUTF8") takeAttribute(call, status, true);
        if (status != 0) return;
        if (name == "QvPciBrd_FindBridgeBySlotPath") {
            const std::optional<int64_t> handle = call.out("bridge");
            const json& text = call.argument("slotPath");
            if (handle && !text.is_null()) {
                BridgeDraft& draft = m_bridges[uint32_t(*handle)];
                if (!draft.path) draft.path = parseSlotPath(textOf(text, "slotPath"));
            }
        }
        if (name == "QvPciBrd_GetBridgeSlotPath")
            if (const auto text = textHandedOut(call, "text")) {
                BridgeDraft& draft = m_bridges[uint32_t(call.scalar("bridge"))];
                if (!draft.path) draft.path = parseSlotPath(*text);
            }
        if (name == "QvPciBrd_GetBridgeAddress") {
            const auto bus = call.out("bus"), device = call.out("device"),
                       function = call.out("function");
            BridgeDraft& draft = m_bridges[uint32_t(call.scalar("bridge"))];
            if (bus && device && function && !draft.address)
                draft.address = {uint8_t(*bus), uint8_t(*device), uint8_t(*function)};
        }
        if (name == "QvPciBrd_FindBridgeByAddress")
            if (const auto handle = call.out("bridge")) {
                BridgeDraft& draft = m_bridges[uint32_t(*handle)];
                if (!draft.address)
                    draft.address = {uint8_t(call.scalar("bus")), uint8_t(call.scalar("device")),
                                     uint8_t(call.scalar("function"))};
            }
        if (name == "QvPciBrd_GetBridgeIds") {
            const auto a = call.out("vendor"), b = call.out("device"),
                       c = call.out("subsystemVendor"), d = call.out("subsystem");
            BridgeDraft& draft = m_bridges[uint32_t(call.scalar("bridge"))];
            if (a && b && c && d && !draft.ids)
                draft.ids = {uint32_t(*a), uint32_t(*b), uint32_t(*c), uint32_t(*d)};
        }
        if (name == "QvPciBrd_GetAttributeU32")
            if (const auto value = call.out("value"))
                m_bridges[uint32_t(call.scalar("bridge"))].attributes.try_emplace(
                    uint32_t(call.scalar("attribute")), uint32_t(*value));
        if (name == "CabledPcie_OpenDeviceByPciLocation")
            if (const auto id = call.out("id")) {
                CardDraft& draft = m_cards[uint16_t(*id)];
                if (!draft.location)
                    draft.location = {uint8_t(call.scalar("bus")), uint8_t(call.scalar("device")),
                                      uint8_t(call.scalar("function"))};
            }
        if (name == "CabledPcie_GetAttributeUTF8")
            if (const auto text = textHandedOut(call, "buffer"))
                m_cards[uint16_t(call.scalar("id"))].texts.try_emplace(
                    uint32_t(call.scalar("attribute")), *text);
        if (name == "CabledPcie_GetAttributeU32")
            if (const auto value = call.out("value"))
                m_cards[uint16_t(call.scalar("id"))].numbers.try_emplace(
                    uint32_t(call.scalar("attribute")), uint32_t(*value));
    }

    CaptureReading finish()
    {
        Topology& topology = m_reading.topology;
        for (const uint32_t handle : m_deviceOrder)
            topology.devices.push_back(std::move(m_devices[handle]));
        placeAsWalked(topology);
        placeInChassis(topology);
        for (auto& [handle, draft] : m_bridges) {
            if (!draft.path) continue;
            Bridge bridge;
            bridge.givenHandle = handle;
            bridge.path = *draft.path;
            if (draft.address) {
                bridge.bus = (*draft.address)[0];
                bridge.device = (*draft.address)[1];
                bridge.function = (*draft.address)[2];
            }
            if (draft.ids) bridge.ids = *draft.ids;
            bridge.attributes = draft.attributes;
            const bool taken = std::any_of(topology.bridges.begin(), topology.bridges.end(),
                                           [&](const Bridge& b) { return b.path == bridge.path; });
            if (!taken) topology.bridges.push_back(std::move(bridge));
        }
        for (auto& [id, draft] : m_cards) {
            if (!draft.location) continue;
            CabledPcieCard card;
            card.id = id;
            card.bus = (*draft.location)[0];
            card.device = (*draft.location)[1];
            card.function = (*draft.location)[2];
            card.texts = std::move(draft.texts);
            card.numbers = std::move(draft.numbers);
            if (topology.cards.size() < kMaxCards) topology.cards.push_back(std::move(card));
        }
        std::map<DriverFunction, std::size_t> perFunction;
        for (const auto& [identity, track] : m_failures) {
            if (++perFunction[identity.function] > CallBehaviour::kMaxAimedPerFunction) {
                m_reading.notes.push_back(std::string("more than 16 different calls of ") +
                                          infoOf(identity.function).name +
                                          " failed; the first 16 are replayed");
                continue;
            }
            TopologyFailure failure;
            failure.function = identity.function;
            failure.match.mask = identity.mask;
            std::copy(identity.values.begin(), identity.values.end(), failure.match.value);
            failure.status = track.status;
            failure.always = track.sameStatus && track.failing == m_calls[identity];
            failure.skip = failure.always ? 0 : track.callsBefore;
            failure.keepResult = track.keepResult;
            topology.failures.push_back(failure);
        }
        return std::move(m_reading);
    }

    CaptureReading& reading() { return m_reading; }

private:
    LinkDevice& device(uint32_t handle)
    {
        const auto [found, added] = m_devices.try_emplace(handle);
        if (added) {
            found->second.givenHandle = handle;
            m_deviceOrder.push_back(handle);
        }
        return found->second;
    }

    void takeDeviceList(const Call& call, int64_t status)
    {
        const json& handles = call.argument("handles");
        if (m_listed || status < 0 || !handles.is_object()) return;
        m_listed = true;
        for (const json& handle : handles["out"])
            device(handle.get<uint32_t>());
    }

    void takeAttribute(const Call& call, int64_t status, bool text)
    {
        LinkDevice& owner = device(uint32_t(call.scalar("device")));
        const auto id = uint32_t(call.scalar("attribute"));
        // A failure tells nothing of the attribute: a later answer may.
        if (status < 0 && status != qvkylmgr_unavailable) return;
        if (!m_decided.insert({owner.givenHandle.value_or(0), id}).second) return;
        if (status == qvkylmgr_unavailable) {
            owner.unavailable.insert(id);
            return;
        }
        if (text) {
            if (const auto value = textHandedOut(call, "text")) owner.attributes[id] = *value;
        } else if (const auto value = call.out("value")) {
            owner.attributes[id] = static_cast<int32_t>(*value);
        }
    }

    // What a handle of the chassis query library stood for when it was last handed out.
    struct ChassisNode {
        uint32_t kind = 0;          // kQpxiKind... of an item, or 0 for a container
        uint32_t containerKind = 0; // of a container: kQpxiContainer...
        uintptr_t parent = 0;       // the item a container or an item of it belongs to
        std::optional<uint32_t> number;
        std::optional<std::string> text;
        std::array<std::optional<uint32_t>, 3> pci; // of a device
    };

    // Whether a chassis query call left an error in its caller's record.
    static bool reportedFailure(const Call& call)
    {
        const json* record = member(*call.arguments, "status");
        return record != nullptr && record->is_object() &&
               (*record)["out"]["code"].get<int64_t>() < 0;
    }

    static std::optional<uintptr_t> handedOut(const Call& call)
    {
        if (reportedFailure(call)) return std::nullopt;
        if (!call.answer->is_number_unsigned() || call.answer->get<uint64_t>() == 0)
            return std::nullopt;
        return static_cast<uintptr_t>(call.answer->get<uint64_t>());
    }

    // The walk a host makes of the chassis: the session's chassis, their slots and the devices
    // in them, with their numbers, texts and PCI locations.
    void takeChassisQuery(const Call& call, std::string_view name)
    {
        const std::optional<uintptr_t> handle = handedOut(call);
        if (name == "qvqpxi_openPXISession" && handle) {
            m_nodes[*handle] = ChassisNode{5, 0, 0, {}, {}, {}};
            return;
        }
        if (name == "qvqpxi_getItemContainer" && handle) {
            m_nodes[*handle] = ChassisNode{
                0, uint32_t(call.scalar("kind")), uintptr_t(call.scalar("item")), {}, {}, {}};
            return;
        }
        if (name == "qvqpxi_ItemIterator_nextItem" && handle) {
            const auto container = m_nodes.find(uintptr_t(call.scalar("container")));
            if (container == m_nodes.end() || container->second.kind != 0) return;
            constexpr std::pair<uint32_t, uint32_t> kKinds[] = {{0, 1}, {0x1000, 2}, {0x2000, 3}};
            for (const auto& [containerKind, itemKind] : kKinds)
                if (container->second.containerKind == containerKind)
                    m_nodes[*handle] =
                        ChassisNode{itemKind, 0, container->second.parent, {}, {}, {}};
            return;
        }
        if (name != "qvqpxi_getU32Attribute" && name != "qvqpxi_getStringAttribute") return;
        const auto item = m_nodes.find(uintptr_t(call.scalar("item")));
        if (item == m_nodes.end()) return;
        if (reportedFailure(call)) return;
        const auto attribute = uint32_t(call.scalar("attribute"));
        ChassisNode& node = item->second;
        if (name == "qvqpxi_getU32Attribute" && call.answer->is_number_unsigned()) {
            const auto value = call.answer->get<uint32_t>();
            if (attribute == 2 && !node.number) node.number = value;
            if (attribute >= 0x3000 && attribute <= 0x3002 && !node.pci[attribute - 0x3000])
                node.pci[attribute - 0x3000] = value;
        }
        if (name == "qvqpxi_getStringAttribute" && attribute == 3 && call.answer->is_string() &&
            !node.text)
            node.text = call.answer->get<std::string>();
    }

    // The chassis a host walked become the chassis of the system with as many slots as it saw,
    // and the devices it found in their slots, by name, sit there.
    void placeAsWalked(Topology& topology)
    {
        for (const auto& [handle, node] : m_nodes) {
            if (node.kind != 1 || !node.number || topology.findChassis(*node.number)) continue;
            Chassis chassis;
            chassis.number = *node.number;
            chassis.text = node.text.value_or("");
            chassis.slotCount = 0;
            topology.chassis.push_back(chassis);
        }
        for (const auto& [handle, node] : m_nodes) {
            if (node.kind != 2 || !node.number) continue;
            const auto parent = m_nodes.find(node.parent);
            if (parent == m_nodes.end() || !parent->second.number) continue;
            Chassis* chassis = topology.findChassis(*parent->second.number);
            if (chassis != nullptr && *node.number > chassis->slotCount && *node.number <= 255)
                chassis->slotCount = *node.number;
        }
        for (const auto& [handle, node] : m_nodes) {
            if (node.kind != 3 || !node.text) continue;
            const auto slot = m_nodes.find(node.parent);
            if (slot == m_nodes.end() || !slot->second.number) continue;
            const auto chassis = m_nodes.find(slot->second.parent);
            if (chassis == m_nodes.end() || !chassis->second.number) continue;
            for (LinkDevice& device : topology.devices) {
                const std::string* deviceName = device.name();
                if (deviceName == nullptr || *deviceName != *node.text || device.chassis) continue;
                device.chassis = *chassis->second.number;
                device.slot = *slot->second.number;
                // The chassis's text is the device's own unless it reported another.
                const auto own = device.attributes.find(kLinkAttrChassisText);
                const std::string* text = own == device.attributes.end()
                                              ? nullptr
                                              : std::get_if<std::string>(&own->second);
                if (text != nullptr && *text == topology.findChassis(*device.chassis)->text)
                    device.attributes.erase(own);
            }
        }
    }

    // The switchboxes' chassis texts become chassis, numbered in the order they appear, that
    // hold the devices and give them their texts.
    void placeInChassis(Topology& topology)
    {
        for (LinkDevice& device : topology.devices) {
            if (device.chassis) continue;
            const auto found = device.attributes.find(kLinkAttrChassisText);
            if (found == device.attributes.end()) continue;
            const std::string* text = std::get_if<std::string>(&found->second);
            if (text == nullptr) continue;
            auto chassis = std::find_if(topology.chassis.begin(), topology.chassis.end(),
                                        [&](const Chassis& c) { return c.text == *text; });
            if (chassis == topology.chassis.end()) {
                Chassis made;
                made.number = 1;
                while (topology.findChassis(made.number) != nullptr)
                    ++made.number;
                made.text = *text;
                topology.chassis.push_back(made);
                chassis = topology.chassis.end() - 1;
            }
            device.chassis = chassis->number;
            device.attributes.erase(found);
        }
    }

    static constexpr int64_t qvkylmgr_unavailable = -388804;

    CaptureReading m_reading;
    bool m_listed = false;
    std::vector<uint32_t> m_deviceOrder;
    std::map<uint32_t, LinkDevice> m_devices;
    std::set<std::pair<uint32_t, uint32_t>> m_decided; // (device, attribute) answered first
    std::map<uint32_t, BridgeDraft> m_bridges;
    std::map<uint16_t, CardDraft> m_cards;
    std::map<CallIdentity, uint32_t> m_calls;
    std::map<CallIdentity, FailureTrack> m_failures;
    std::map<uintptr_t, ChassisNode> m_nodes;
};

std::optional<json> parseLine(std::string_view line, std::string& reason)
{
    JsonFailure failure{0, {}};
    std::optional<json> value = parseJson(line, failure);
    if (!value) reason = "not JSON: " + failure.reason;
    return value;
}

} // namespace

bool looksLikeCapture(std::string_view text)
{
    const std::string_view first = text.substr(0, text.find('\n'));
    std::string reason;
    const std::optional<json> header = parseLine(first, reason);
    return header && header->is_object() && header->contains("format");
}

std::variant<CaptureReading, CaptureRefusal> readCapture(std::string_view text)
{
    // The zeros a capture whose program ended early holds after its last line.
    const std::size_t last = text.find_last_not_of('\0');
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    const std::size_t end = text.find('\n');
    std::string reason;
    const std::optional<json> header =
        parseLine(text.substr(0, end == std::string_view::npos ? text.size() : end), reason);
    if (!header) return CaptureRefusal{1, "the header is " + reason};
    if (!header->is_object() || header->value("format", json()) != qvkylcap::kFormatName)
        return CaptureRefusal{1, std::string("the header does not name the format \"") +
                                     qvkylcap::kFormatName + "\""};
    const json version = header->value("version", json());
    if (!version.is_number_integer() || version.get<int64_t>() != qvkylcap::kFormatVersion)
        return CaptureRefusal{1, "format version " + version.dump() +
                                     " is not known (this build reads version " +
                                     std::to_string(qvkylcap::kFormatVersion) + ")"};

    SystemBuilder builder;
    std::string& cutShort = builder.reading().cutShort;
    std::size_t lineNumber = 1;
    std::size_t start = end == std::string_view::npos ? text.size() : end + 1;
    uint64_t sequence = 1;
    bool summary = false;
    while (start < text.size() && cutShort.empty()) {
        ++lineNumber;
        const std::size_t next = text.find('\n', start);
        const std::string_view line = text.substr(
            start, next == std::string_view::npos ? std::string_view::npos : next - start);
        start = next == std::string_view::npos ? text.size() : next + 1;
        const auto stop = [&](const std::string& why) {
            cutShort = std::to_string(lineNumber) + ": " + why;
        };
        if (summary) {
            stop("a line follows the summary");
            break;
        }
        if (next == std::string_view::npos) {
            stop("the line is cut short");
            break;
        }
        const std::optional<json> value = parseLine(line, reason);
        if (!value) {
            stop(reason);
            break;
        }
        try {
            // The summary and the note that recording stopped are the lines without a sequence
            // number.
            const bool numbered = value->is_object() && value->contains("seq");
            if (!numbered && value->is_object() && value->contains("summary")) {
                summary = true;
                continue;
            }
            if (!numbered && value->is_object() && value->contains("stopped")) {
                const json& why = (*value)["stopped"];
                if (!why.is_string()) bad("\"stopped\" is not a text");
                builder.reading().notes.push_back("recording stopped at the site: " +
                                                  why.get<std::string>());
                continue;
            }
            builder.take(checkCall(*value, sequence));
            ++sequence;
        } catch (const BadLine& badLine) {
            stop(badLine.reason);
        } catch (const json::exception& error) {
            stop(std::string("a value is not what it must be: ") + error.what());
        }
    }
    if (cutShort.empty() && !summary)
        cutShort = std::to_string(lineNumber + 1) + ": the capture ends without its summary";
    return builder.finish();
}

} // namespace qvsim
