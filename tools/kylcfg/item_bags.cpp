/*
 * Fetches property bags from the expert and boils them down to the plain values the listings show.
 * allItemBags passes a counted receiver that collects the bags during the call; itemBag asks for
 * one by name. summarize reads a bag into a tItemSummary, whose values kindName and
 * pciLocationText turn into text. Missing properties become defaults or empty optionals, not
 * errors.
 */
#include "item_bags.h"

#include "command_error.h"
#include "host_object.h"
#include "property_reader.h"
#include "wide_text.h"

#include <cstdio>

namespace kylcfg {

namespace {

constexpr uint32_t kUnavailable = 0xFFFFFFFF;

// Keeps every bag the expert hands over, with a reference of its own.
class tBagCollector final : public tHostObject<IcxSysItemReceiver> {
public:
    // Names and failures are acknowledged and dropped; allItemBags wants bags alone.
    STDMETHODIMP ReceiveItemName(const OLECHAR*) override { return S_OK; }
    STDMETHODIMP ReceiveItemFailure(const OLECHAR*, HRESULT) override { return S_OK; }
    STDMETHODIMP ReceivePropertyBag(IcxSysPropertyBag* bag) override
    {
        if (bag == nullptr) return E_POINTER;
        try {
            // Room is made before AddRef, so emplace_back cannot throw with a reference taken, and
            // no exception leaves through the expert's call.
            m_bags.reserve(m_bags.size() + 1);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        bag->AddRef();
        m_bags.emplace_back(bag);
        return S_OK;
    }

    std::vector<tComRef<IcxSysPropertyBag>> take() { return std::move(m_bags); }

private:
    std::vector<tComRef<IcxSysPropertyBag>> m_bags;
};

std::optional<uint32_t> known(std::optional<uint32_t> value)
{
    // 0xFFFFFFFF reads as absent, like a missing property; 0 stays a valid bus, device or function
    // number.
    return value && *value != kUnavailable ? value : std::nullopt;
}

} // namespace

std::vector<tComRef<IcxSysPropertyBag>> allItemBags(IcxSysExpert* expert)
{
    const tComRef<tBagCollector> collector = makeHostObject<tBagCollector>();
    checked(expert->GetAllItemPropertyBags(collector.get()), "GetAllItemPropertyBags", "");
    return collector->take();
}

tComRef<IcxSysPropertyBag> itemBag(IcxSysExpert* expert, const std::string& name)
{
    IcxSysPropertyBag* raw = nullptr;
    const HRESULT result = expert->GetItemPropertyBag(toWide(name).c_str(), &raw);
    tComRef<IcxSysPropertyBag> bag(raw);
    checked(result, "GetItemPropertyBag", name);
    // A success without a bag is turned into an error, so callers may use the answer without a
    // null check.
    if (bag == nullptr)
        throw tCommandError::fromResult("GetItemPropertyBag", name, E_POINTER, {}, kExitFailed);
    return bag;
}

tItemSummary summarize(IcxSysPropertyBag* bag)
{
    tItemSummary item;
    item.name = textProperty(bag, kPropName).value_or("?");
    item.kind = unsignedProperty(bag, kPropKind).value_or(0);
    item.model = textProperty(bag, kPropModel).value_or("");
    item.pciBus = known(unsignedProperty(bag, kPropPciBus));
    item.pciDevice = known(unsignedProperty(bag, kPropPciDevice));
    item.pciFunction = known(unsignedProperty(bag, kPropPciFunction));
    item.firmware = textProperty(bag, kPropFirmwareVersion);
    item.chassis = textProperty(bag, kPropChassisText);
    return item;
}

std::string kindName(uint32_t kind)
{
    switch (kind) {
    case 1:
        return "system controller";
    case 10:
    case 11:
        return "host card";
    case 12:
        return "switchbox";
    default:
        return "unknown kind " + std::to_string(kind);
    }
}

std::string pciLocationText(const tItemSummary& item)
{
    if (!item.pciBus || !item.pciDevice || !item.pciFunction) return "-";
    // Large enough for any values: three numbers of up to 8 hex digits, two separators and the
    // terminating null make 27 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x.%x", static_cast<unsigned>(*item.pciBus),
                  static_cast<unsigned>(*item.pciDevice), static_cast<unsigned>(*item.pciFunction));
    return text;
}

} // namespace kylcfg
