/*
 * Turns the text of a topology into a Topology, or into a refusal that holds a reason and an
 * offset in the text. readTopology parses the JSON first and then hands the root to a checker,
 * which reads one array after the other and appends an element once it has passed its checks, so
 * an element is compared with those before it. While it descends, the checker keeps the path of
 * the value it is looking at. The first broken rule throws that path with a reason, which ends the
 * reading, and readTopology turns the path back into an offset. Handles and card identifiers that
 * the text leaves out stay empty here.
 */
#include "topology_reader.h"

#include "call_behaviour.h"
#include "call_identity.h"
#include "json_document.h"
#include "json_position.h"
#include "known_attributes.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <set>
#include <utility>

namespace qvsim {
namespace {

using nlohmann::json;

// Thrown by TopologyChecker::refuse and caught in readTopology. It holds its own copy of the path,
// because the checker that threw it is gone by the time the path is located in the text.
struct Refused {
    JsonPath path;
    std::string reason;
};

// The id of an attribute key: decimal, or hexadecimal after 0x.
std::optional<uint32_t> attributeId(const std::string& key)
{
    std::string_view digits = key;
    int base = 10;
    // A bare "0x" is too short for this branch: it is read as decimal, stops at the x and gives
    // none. A leading zero alone does not change the base, so "010" is ten.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    uint32_t id = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), id, base);
    // The whole key must be used up: "12a" stops at the a and is no id. A sign or a blank is no
    // digit to from_chars, and a value beyond 32 bits comes back as an error. "0x1F" gives 31.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return id;
}

std::string hexText(uint32_t value)
{
    // The longest text is 0xFFFFFFFF, ten characters and the terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Checks and reads one document. The path is not wound back after a refusal, so a checker that has
// thrown must not read again; readTopology makes a new one for each text.
class TopologyChecker {
public:
    Topology read(const json& root)
    {
        requireObject(root, "the topology");
        // A member not listed here is refused, so a misspelt name does not pass as an absent
        // optional one. A new member needs its name in the list as well as the code that reads it.
        allowOnly(root, {"devices", "bridges", "cabledPcieCards", "chassis", "failures"});
        Topology topology;
        // Chassis first: devices refer to them.
        forEachElement(root, "chassis",
                       [&](const json& c) { topology.chassis.push_back(chassis(c, topology)); });
        forEachElement(root, "devices",
                       [&](const json& d) { topology.devices.push_back(device(d, topology)); });
        forEachElement(root, "bridges",
                       [&](const json& b) { topology.bridges.push_back(bridge(b, topology)); });
        forEachElement(root, "cabledPcieCards", [&](const json& c) {
            // Tested before the card is read, so the first card beyond the limit is refused at its
            // own place in the array. Moving the test after push_back would let one card too many
            // through.
            if (topology.cards.size() == kMaxCards)
                refuse("more than " + std::to_string(kMaxCards) + " cards");
            // The card is built before it is appended, so card() compares it with the earlier
            // cards and not with itself.
            topology.cards.push_back(card(c, topology));
        });
        forEachElement(root, "failures",
                       [&](const json& f) { topology.failures.push_back(failure(f, topology)); });
        return topology;
    }

private:
    // The path is copied as it stands at the throw, so the refusal points at the innermost step
    // entered with within. Callers enter the member at fault first.
    [[noreturn]] void refuse(std::string reason) { throw Refused{m_path, std::move(reason)}; }

    // Runs body with the path extended by one step.
    template <typename Body> auto within(JsonPathStep step, Body body)
    {
        // The body must return a value, since it is held while the path is shortened. That is why
        // bodies with nothing to give return 0, and why those that only refuse are declared to
        // return int. When the body throws, the step stays on the path.
        m_path.push_back(std::move(step));
        auto result = body();
        m_path.pop_back();
        return result;
    }

    void requireObject(const json& value, const char* what)
    {
        if (!value.is_object()) refuse(std::string(what) + " must be a JSON object");
    }

    // Refuses a member other than the allowed ones and "comment", which is free text for people.
    void allowOnly(const json& object, std::initializer_list<const char*> allowed)
    {
        for (const auto& member : object.items()) {
            bool known = member.key() == "comment";
            for (const char* name : allowed)
                known = known || member.key() == name;
            // The path is extended by the unknown key, so the refusal points at that member and
            // not at the object around it.
            if (!known)
                within(member.key(),
                       [&]() -> int { refuse("unknown member \"" + member.key() + "\""); });
        }
    }

    template <typename Body> void forEachElement(const json& object, const char* key, Body body)
    {
        // An absent array counts as an empty one. A member that is present but null is found here
        // and refused as no array.
        const auto found = object.find(key);
        if (found == object.end()) return;
        within(key, [&] {
            if (!found->is_array()) refuse(std::string("\"") + key + "\" must be an array");
            // The index is a step of the path as well, so a refusal inside the body names the
            // element, such as "devices", 2, "kind".
            for (std::size_t i = 0; i < found->size(); ++i)
                within(i, [&] {
                    body((*found)[i]);
                    return 0;
                });
            return 0;
        });
    }

    int64_t integer(const json& value, int64_t min, int64_t max, const char* what)
    {
        // A number written with a fraction, such as 1.0, is a floating-point value to the parser
        // and is refused even when it is whole.
        if (!value.is_number_integer()) refuse(std::string(what) + " must be an integer");
        // An unsigned value beyond the signed 64-bit range lies outside every range asked for.
        const bool huge = value.is_number_unsigned() &&
                          value.get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()};
        // A huge value is not converted, because it would wrap: 18446744073709551615 would become
        // -1 and pass any range that includes -1, such as that of a device's "kind".
        const int64_t number = huge ? 0 : value.get<int64_t>();
        if (huge || number < min || number > max)
            refuse(std::string(what) + " must lie between " + std::to_string(min) + " and " +
                   std::to_string(max));
        return number;
    }

    // An optional integer member.
    std::optional<int64_t> integerMember(const json& object, const char* key, int64_t min,
                                         int64_t max)
    {
        // None means that the member is absent, which leaves the default to the caller. A member
        // that is present with the wrong type or out of range is refused and does not fall back to
        // the default.
        const auto found = object.find(key);
        if (found == object.end()) return std::nullopt;
        return within(key, [&] {
            return integer(*found, min, max, (std::string("\"") + key + "\"").c_str());
        });
    }

    int64_t requiredInteger(const json& object, const char* key, int64_t min, int64_t max)
    {
        const auto number = integerMember(object, key, min, max);
        // There is no value to point at, so the refusal carries the path of the object that lacks
        // the member.
        if (!number) refuse(std::string("\"") + key + "\" is missing");
        return *number;
    }

    uint8_t byteMember(const json& object, const char* key)
    {
        // The range is checked before the cast, so the cast loses nothing.
        return static_cast<uint8_t>(requiredInteger(object, key, 0, 255));
    }

    std::optional<std::string> textMember(const json& object, const char* key)
    {
        const auto found = object.find(key);
        if (found == object.end()) return std::nullopt;
        return within(key, [&] {
            if (!found->is_string()) refuse(std::string("\"") + key + "\" must be a text");
            return found->get<std::string>();
        });
    }

    // Calls body(id, value) for each member of an "attributes" object, refusing a key that is no
    // attribute id and an id given twice in different spellings.
    template <typename Body>
    void forEachAttribute(const json& object, std::set<uint32_t>& seen, Body body)
    {
        // The caller owns the set of ids seen, and may have put in ids it took from members of
        // their own; an attribute that repeats one of those is refused too.
        const auto found = object.find("attributes");
        if (found == object.end()) return;
        within("attributes", [&] {
            requireObject(*found, "\"attributes\"");
            for (const auto& member : found->items()) {
                within(member.key(), [&] {
                    const auto id = attributeId(member.key());
                    if (!id)
                        refuse("\"" + member.key() +
                               "\" is no attribute id (decimal, or hexadecimal after 0x)");
                    // Ids are compared as numbers: "16" and "0x10" are different JSON keys but the
                    // same attribute, so the second one is refused.
                    if (!seen.insert(*id).second)
                        refuse("attribute " + hexText(*id) + " is given twice");
                    body(*id, member.value());
                    return 0;
                });
            }
            return 0;
        });
    }

    Chassis chassis(const json& value, const Topology& topology)
    {
        requireObject(value, "a chassis");
        allowOnly(value, {"number", "text", "slots", "triggerBridges"});
        Chassis result;
        result.number = static_cast<uint32_t>(
            requiredInteger(value, "number", 0, std::numeric_limits<uint32_t>::max()));
        // The number is what devices name their chassis by, so two chassis with the same one would
        // make that reference ambiguous.
        for (const Chassis& other : topology.chassis)
            if (other.number == result.number)
                within("number", [&]() -> int {
                    refuse("chassis " + std::to_string(result.number) + " is given twice");
                });
        result.text = textMember(value, "text").value_or("");
        // Without "slots" the count set by Chassis itself stays, which is 18. Zero is accepted,
        // and then no device can name a slot in this chassis.
        result.slotCount =
            static_cast<uint32_t>(integerMember(value, "slots", 0, 255).value_or(result.slotCount));
        result.triggerBridgeCount =
            static_cast<uint32_t>(integerMember(value, "triggerBridges", 0, 255).value_or(0));
        return result;
    }

    // The topology must already hold its chassis, since "chassis" and "slot" are checked against
    // them. Name and kind end up as ordinary attributes, where LinkDevice::name() and the
    // attribute readers look for them.
    LinkDevice device(const json& value, Topology& topology)
    {
        requireObject(value, "a device");
        allowOnly(value,
                  {"kind", "name", "handle", "attributes", "unavailable", "chassis", "slot"});
        LinkDevice result;
        // Compared with the devices read so far. A device without a handle gets one in
        // SimulatedSystem::install, which keeps clear of the handles named in the topology.
        result.givenHandle = givenHandle(value, topology.devices);
        std::set<uint32_t> seen;
        if (const auto kind = integerMember(value, "kind", std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max())) {
            result.attributes[kLinkAttrKind] = static_cast<int32_t>(*kind);
            // Marked as seen so that "attributes" cannot give the same id again and silently
            // replace the value of "kind"; the name below is treated alike.
            seen.insert(kLinkAttrKind);
        }
        if (auto name = textMember(value, "name")) {
            result.attributes[kLinkAttrName] = std::move(*name);
            seen.insert(kLinkAttrName);
        }
        forEachAttribute(value, seen, [&](uint32_t id, const json& attribute) {
            if (attribute.is_string()) {
                result.attributes[id] = attribute.get<std::string>();
            } else {
                // Written either signed or as the unsigned pattern of the same 32 bits.
                const int64_t number = integer(attribute, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<uint32_t>::max(),
                                               "an attribute value (integer or text)");
                // Both spellings end in the same stored value: -1 and 4294967295 each become the
                // pattern 0xFFFFFFFF, which reads as -1.
                result.attributes[id] = static_cast<int32_t>(static_cast<uint32_t>(number));
            }
        });
        if (const auto number =
                integerMember(value, "chassis", 0, std::numeric_limits<uint32_t>::max())) {
            // The pointer stays valid while the device is read, because nothing is appended to the
            // chassis list after the devices begin.
            const Chassis* home = topology.findChassis(static_cast<uint32_t>(*number));
            if (home == nullptr)
                within("chassis",
                       [&]() -> int { refuse("there is no chassis " + std::to_string(*number)); });
            result.chassis = static_cast<uint32_t>(*number);
            if (const auto slot =
                    integerMember(value, "slot", 1, std::numeric_limits<uint32_t>::max())) {
                // Slots count from 1, so the slot count itself is the last one accepted: with 18
                // slots, 18 passes and 19 is refused.
                if (*slot > home->slotCount)
                    within("slot", [&]() -> int {
                        refuse("chassis " + std::to_string(*number) + " has " +
                               std::to_string(home->slotCount) + " slots");
                    });
                result.slot = static_cast<uint32_t>(*slot);
            }
        } else if (value.contains("slot")) {
            // A slot number means nothing without the chassis whose slot count limits it, so it is
            // refused here and not dropped.
            within("slot", [&]() -> int { refuse("a \"slot\" needs a \"chassis\""); });
        }
        forEachElement(value, "unavailable", [&](const json& id) {
            const auto number = integer(id, 0, std::numeric_limits<uint32_t>::max(),
                                        "an unavailable attribute's id");
            // An id given twice is simply held once, and an id need not appear among the
            // attributes.
            result.unavailable.insert(static_cast<uint32_t>(number));
        });
        return result;
    }

    Bridge bridge(const json& value, const Topology& topology)
    {
        requireObject(value, "a bridge");
        allowOnly(value, {"slotPath", "handle", "bus", "device", "function", "secondaryBus", "ids",
                          "attributes"});
        Bridge result;
        result.givenHandle = givenHandle(value, topology.bridges);
        const auto pathText = textMember(value, "slotPath");
        if (!pathText) refuse("\"slotPath\" is missing");
        within("slotPath", [&] {
            // Parsing comes first so that bridges are compared by path and not by spelling:
            // mr00:1c and MR00:1C are the same place. Install keeps bridge handles by this path,
            // so two bridges sharing one would share a handle.
            const auto path = parseSlotPath(*pathText);
            if (!path)
                refuse("\"" + *pathText +
                       "\" is no slot path (MRrr:hh,hh with hexadecimal digits)");
            for (const Bridge& other : topology.bridges)
                if (other.path == *path) refuse("a bridge at " + path->text() + " is given twice");
            result.path = *path;
            return 0;
        });
        result.bus = byteMember(value, "bus");
        result.device = byteMember(value, "device");
        result.function = byteMember(value, "function");
        // Left empty when absent, which is different from a secondary bus of 0.
        if (const auto secondary = integerMember(value, "secondaryBus", 0, 255))
            result.secondaryBus = static_cast<uint8_t>(*secondary);
        if (const auto ids = value.find("ids"); ids != value.end()) {
            within("ids", [&] {
                // The array is taken whole or not at all: three numbers are refused and not filled
                // up. Without "ids" all four stay 0. The size is checked before the loop indexes
                // the elements.
                if (!ids->is_array() || ids->size() != 4)
                    refuse("\"ids\" must be an array of four numbers");
                for (std::size_t i = 0; i < 4; ++i)
                    result.ids[i] = static_cast<uint32_t>(within(i, [&] {
                        return integer((*ids)[i], 0, std::numeric_limits<uint32_t>::max(), "an id");
                    }));
                return 0;
            });
        }
        std::set<uint32_t> seen;
        forEachAttribute(value, seen, [&](uint32_t id, const json& attribute) {
            // Bridge attributes are unsigned, so a negative number is refused here, unlike in a
            // device.
            result.attributes[id] = static_cast<uint32_t>(
                integer(attribute, 0, std::numeric_limits<uint32_t>::max(), "a bridge attribute"));
        });
        return result;
    }

    CabledPcieCard card(const json& value, const Topology& topology)
    {
        requireObject(value, "a cabled-PCIe card");
        allowOnly(value, {"id", "bus", "device", "function", "attributes", "firmware"});
        CabledPcieCard result;
        if (const auto id = integerMember(value, "id", 0, 0xFFFF)) {
            result.id = static_cast<uint16_t>(*id);
            // The new card has an id at this point, so an earlier card whose id is still empty
            // does not compare equal to it.
            for (const CabledPcieCard& other : topology.cards)
                if (other.id == result.id)
                    within("id", [&]() -> int {
                        refuse("card id " + std::to_string(*id) + " is given twice");
                    });
        }
        result.bus = byteMember(value, "bus");
        result.device = byteMember(value, "device");
        result.function = byteMember(value, "function");
        // Install remembers card identifiers by location, so two cards at one location would
        // overwrite each other's entry there.
        for (const CabledPcieCard& other : topology.cards)
            if (other.bus == result.bus && other.device == result.device &&
                other.function == result.function)
                within("bus", [&]() -> int { refuse("two cards sit at the same PCI location"); });
        std::set<uint32_t> seen;
        forEachAttribute(value, seen, [&](uint32_t id, const json& attribute) {
            if (attribute.is_string())
                result.texts[id] = attribute.get<std::string>();
            else
                result.numbers[id] = static_cast<uint32_t>(
                    integer(attribute, 0, std::numeric_limits<uint32_t>::max(),
                            "a card attribute value (number or text)"));
        });
        if (const auto firmware = value.find("firmware"); firmware != value.end()) {
            within("firmware", [&] {
                requireObject(*firmware, "\"firmware\"");
                allowOnly(*firmware, {"loadDelayMs", "loadFailureStatus", "applyDelayMs",
                                      "applyFailureStatus", "applySetsVersion"});
                // A step's delay and failure status, under the names "<step>DelayMs" and
                // "<step>FailureStatus". An hour at most: a larger delay is a typing error, not
                // a slow card.
                const auto step = [&](const std::string& name) {
                    // Absent members leave a step without delay that succeeds.
                    FirmwareStep read;
                    read.delayMs = static_cast<uint32_t>(
                        integerMember(*firmware, (name + "DelayMs").c_str(), 0, 3600000)
                            .value_or(0));
                    // A failure status must be negative, or 0 for success; a positive one is
                    // refused by the upper bound.
                    read.failureStatus = static_cast<int32_t>(
                        integerMember(*firmware, (name + "FailureStatus").c_str(),
                                      std::numeric_limits<int32_t>::min(), 0)
                            .value_or(0));
                    return read;
                };
                // The name given here is the prefix of the members read: "load" reads
                // "loadDelayMs" and "loadFailureStatus". These composed names must stay in step
                // with the list passed to allowOnly above, or they would be refused before they
                // are read.
                result.firmware.load = step("load");
                result.firmware.apply = step("apply");
                if (const auto flag = firmware->find("applySetsVersion"); flag != firmware->end()) {
                    within("applySetsVersion", [&] {
                        if (!flag->is_boolean())
                            refuse("\"applySetsVersion\" must be true or false");
                        result.firmware.applySetsVersion = flag->get<bool>();
                        return 0;
                    });
                }
                return 0;
            });
        }
        return result;
    }

    // The "handle" member of a device or bridge, unique among those read before.
    template <typename Element>
    std::optional<uint32_t> givenHandle(const json& value, const std::vector<Element>& earlier)
    {
        // Devices and bridges are checked in their own lists, so a device and a bridge may name
        // the same number.
        const auto handle = integerMember(value, "handle", 0, std::numeric_limits<uint32_t>::max());
        if (!handle) return std::nullopt;
        for (const Element& other : earlier)
            if (other.givenHandle == static_cast<uint32_t>(*handle))
                within("handle", [&]() -> int {
                    refuse("handle " + std::to_string(*handle) + " is given twice");
                });
        return static_cast<uint32_t>(*handle);
    }

    TopologyFailure failure(const json& value, const Topology& topology)
    {
        requireObject(value, "a failure");
        allowOnly(value, {"function", "arguments", "status", "skip", "always", "keepResult"});
        TopologyFailure result;
        const auto name = textMember(value, "function");
        if (!name) refuse("\"function\" is missing");
        const std::optional<DriverFunction> function = driverFunctionNamed(*name);
        // The test for a known name comes first, because infoOf needs a function to look up.
        if (!function || infoOf(*function).answer == Answer::Nothing)
            within("function", [&]() -> int {
                refuse("\"" + *name + "\" is no driver function that answers a status");
            });
        result.function = *function;
        if (const auto arguments = value.find("arguments"); arguments != value.end()) {
            within("arguments", [&] {
                requireObject(*arguments, "\"arguments\"");
                for (const auto& member : arguments->items())
                    within(member.key(), [&] {
                        // Finds the argument's position by its name. The position serves twice, as
                        // the bit in the mask and as the place in the value array, so both must
                        // use the same index.
                        uint32_t index = 0;
                        while (index < infoOf(*function).arguments &&
                               argumentName(*function, index) != member.key())
                            ++index;
                        if (index == infoOf(*function).arguments)
                            refuse(*name + " has no argument \"" + member.key() + "\"");
                        // For the argument at index 2 this sets the bit of value 4. Arguments that
                        // the text does not name keep their bit clear.
                        result.match.mask |= 1u << index;
                        // Values are read as signed 64-bit integers from 0 up, so a pattern with
                        // the top bit set cannot be given.
                        result.match.value[index] = static_cast<uint64_t>(
                            integer(member.value(), 0, std::numeric_limits<int64_t>::max(),
                                    "an argument's value"));
                        return 0;
                    });
                return 0;
            });
        }
        result.status = static_cast<int32_t>(requiredInteger(value, "status",
                                                             std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
        result.skip = static_cast<uint32_t>(
            integerMember(value, "skip", 0, std::numeric_limits<uint32_t>::max()).value_or(0));
        // Both flags take the defaults that TopologyFailure has: the failure goes on, and the
        // result is not kept.
        result.always = booleanMember(value, "always").value_or(true);
        result.keepResult = booleanMember(value, "keepResult").value_or(false);
        // Checked after the function is known, since its kind of answer decides whether there is a
        // result to keep.
        if (result.keepResult && infoOf(*function).answer != Answer::Record)
            within("keepResult",
                   [&]() -> int { refuse("only a chassis query function can keep its result"); });
        // Counts the earlier failures of this function. A repeated match is refused within the
        // loop, so it is reported as a repetition even when the limit is reached as well.
        std::size_t sameFunction = 0;
        for (const TopologyFailure& other : topology.failures) {
            if (other.function != result.function) continue;
            ++sameFunction;
            if (sameMatch(other.match, result.match))
                within("arguments", [&]() -> int {
                    refuse("a failure of " + *name + " with these arguments is given twice");
                });
        }
        // The count leaves out the failure being read, so reaching the limit means that this one
        // would be one too many.
        if (sameFunction == CallBehaviour::kMaxAimedPerFunction)
            refuse("more than " + std::to_string(CallBehaviour::kMaxAimedPerFunction) +
                   " failures of " + *name);
        return result;
    }

    std::optional<bool> booleanMember(const json& object, const char* key)
    {
        const auto found = object.find(key);
        if (found == object.end()) return std::nullopt;
        return within(key, [&] {
            // The numbers 0 and 1 do not stand for false and true; they are refused like any other
            // type.
            if (!found->is_boolean()) refuse(std::string("\"") + key + "\" must be true or false");
            return found->get<bool>();
        });
    }

    // Steps from the root to the value being checked, empty at the root. Only within changes it,
    // so a check made outside within is reported at the object around it.
    JsonPath m_path;
};

} // namespace

// Both kinds of refusal leave with an offset into the same text, so the caller can turn either
// into a line and a column. Nothing of a refused topology is handed out, not even the elements
// that had passed.
std::variant<Topology, TopologyRefusal> readTopology(std::string_view text)
{
    JsonFailure failure{0, {}};
    const std::optional<json> root = parseJson(text, failure);
    // A text that does not parse has no value to walk to, so the offset comes straight from the
    // parser's failure.
    if (!root) return TopologyRefusal{failure.offset, failure.reason};
    try {
        return TopologyChecker().read(*root);
    } catch (const Refused& refused) {
        // The checker knows a path and no offset, so the text is searched again for the value at
        // that path. This extra work is done only for a refused topology.
        return TopologyRefusal{locateJsonValue(text, refused.path), refused.reason};
    }
}

} // namespace qvsim
