#include "topology_writer.h"

#include "call_identity.h"
#include "known_attributes.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace qvsim {

namespace {

using Json = nlohmann::ordered_json;

std::string hexKey(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", id);
    return text;
}

Json deviceJson(const LinkDevice& device)
{
    Json json = Json::object();
    Json attributes = Json::object();
    for (const auto& [id, value] : device.attributes) {
        const int32_t* number = std::get_if<int32_t>(&value);
        const std::string* text = std::get_if<std::string>(&value);
        if (id == kLinkAttrKind && number != nullptr)
            json["kind"] = *number;
        else if (id == kLinkAttrName && text != nullptr)
            json["name"] = *text;
        else if (number != nullptr)
            attributes[hexKey(id)] = *number;
        else
            attributes[hexKey(id)] = *text;
    }
    if (device.givenHandle) json["handle"] = *device.givenHandle;
    if (device.chassis) json["chassis"] = *device.chassis;
    if (device.slot) json["slot"] = *device.slot;
    if (!attributes.empty()) json["attributes"] = attributes;
    if (!device.unavailable.empty()) json["unavailable"] = device.unavailable;
    return json;
}

Json bridgeJson(const Bridge& bridge)
{
    Json json = {{"slotPath", bridge.path.text()}};
    if (bridge.givenHandle) json["handle"] = *bridge.givenHandle;
    json["bus"] = bridge.bus;
    json["device"] = bridge.device;
    json["function"] = bridge.function;
    if (bridge.secondaryBus) json["secondaryBus"] = *bridge.secondaryBus;
    if (bridge.ids != std::array<uint32_t, 4>{}) json["ids"] = bridge.ids;
    if (!bridge.attributes.empty()) {
        Json attributes = Json::object();
        for (const auto& [id, value] : bridge.attributes)
            attributes[hexKey(id)] = value;
        json["attributes"] = attributes;
    }
    return json;
}

Json cardJson(const CabledPcieCard& card)
{
    Json json = Json::object();
    if (card.id) json["id"] = *card.id;
    json["bus"] = card.bus;
    json["device"] = card.device;
    json["function"] = card.function;
    Json attributes = Json::object();
    for (const auto& [id, text] : card.texts)
        attributes[hexKey(id)] = text;
    for (const auto& [id, number] : card.numbers)
        attributes[hexKey(id)] = number;
    if (!attributes.empty()) json["attributes"] = attributes;
    const FirmwareBehaviour usual;
    const FirmwareBehaviour& firmware = card.firmware;
    if (firmware.load.delayMs != usual.load.delayMs ||
        firmware.load.failureStatus != usual.load.failureStatus ||
        firmware.apply.delayMs != usual.apply.delayMs ||
        firmware.apply.failureStatus != usual.apply.failureStatus ||
        firmware.applySetsVersion != usual.applySetsVersion)
        json["firmware"] = {{"loadDelayMs", firmware.load.delayMs},
                            {"loadFailureStatus", firmware.load.failureStatus},
                            {"applyDelayMs", firmware.apply.delayMs},
                            {"applyFailureStatus", firmware.apply.failureStatus},
                            {"applySetsVersion", firmware.applySetsVersion}};
    return json;
}

Json failureJson(const TopologyFailure& failure)
{
    Json json = {{"function", infoOf(failure.function).name}};
    Json arguments = Json::object();
    for (uint32_t i = 0; i < QVKYLSIM_MAX_ARGUMENTS; ++i)
        if ((failure.match.mask & (1u << i)) != 0)
            arguments[std::string(argumentName(failure.function, i))] = failure.match.value[i];
    if (!arguments.empty()) json["arguments"] = arguments;
    json["status"] = failure.status;
    if (failure.skip != 0) json["skip"] = failure.skip;
    json["always"] = failure.always;
    if (failure.keepResult) json["keepResult"] = true;
    return json;
}

template <typename Element, typename Convert>
void addList(Json& json, const char* key, const std::vector<Element>& elements, Convert convert)
{
    if (elements.empty()) return;
    Json list = Json::array();
    for (const Element& element : elements)
        list.push_back(convert(element));
    json[key] = list;
}

} // namespace

std::string writeTopology(const Topology& topology, const std::string& comment)
{
    Json json = Json::object();
    if (!comment.empty()) json["comment"] = comment;
    addList(json, "chassis", topology.chassis, [](const Chassis& chassis) {
        return Json{{"number", chassis.number},
                    {"text", chassis.text},
                    {"slots", chassis.slotCount},
                    {"triggerBridges", chassis.triggerBridgeCount}};
    });
    addList(json, "devices", topology.devices, deviceJson);
    addList(json, "bridges", topology.bridges, bridgeJson);
    addList(json, "cabledPcieCards", topology.cards, cardJson);
    addList(json, "failures", topology.failures, failureJson);
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace qvsim
