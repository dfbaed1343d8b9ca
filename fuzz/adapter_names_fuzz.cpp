// Item names of any UTF-16 units (lone surrogates, NULs, the names of the items themselves) given
// to the operations of the shipped library that take a name, through its export over the built-in
// simulated system. One expert serves the whole run; its cache is loaded before the first input,
// so every answer is known from the name alone: the item's own answer for the name of an item, the
// missing item's for any other name, E_NOTIMPL for the operations the expert does not support.
// A wrong answer, a wrong out value or an object left unreleased stops the run.
//
// Input: the name's units, two bytes each (little-endian), from the start; from the end the
// operation, its flags and up to eight tags. The adapter reads the name up to its first NUL.
#include "expert_library.h"

#include "confixcpp/com_ptr.h"
#include "confixcpp/testing/test_binary_image.h"
#include "qvkylsim/control.h"

#include <qvkylcfe/qvkylcfe.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Wide = std::basic_string<OLECHAR>;

void check(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "wrong answer: %s\n", what);
    std::abort();
}

void expectAnswer(HRESULT answer, HRESULT expected, const char* operation)
{
    if (answer == expected) return;
    std::fprintf(stderr, "wrong answer: %s answered 0x%08X instead of 0x%08X\n", operation,
                 unsigned(answer), unsigned(expected));
    std::abort();
}

// The items of the built-in topology.
enum class Item { kNone, kKx16, kHostCard, kSwitchbox, kSystemController };

struct KnownItem {
    Item item;
    const OLECHAR* name;
};
const KnownItem kItems[] = {{Item::kHostCard, OLESTR("HostCard-1")},
                            {Item::kKx16, OLESTR("KX16-0")},
                            {Item::kSwitchbox, OLESTR("Switchbox-0")},
                            {Item::kSystemController, OLESTR("SystemController-0")}};

Item itemNamed(const Wide& name)
{
    for (const KnownItem& known : kItems) {
        if (name == known.name) return known.item;
    }
    return Item::kNone;
}

// A name as the host passes it, any units, and what the adapter reads of it: the units up to the
// first NUL, which may be the name of an item.
struct Name {
    explicit Name(Wide passed)
        : units(std::move(passed)), read(units.substr(0, units.find(OLECHAR(0)))),
          item(itemNamed(read))
    {
    }
    const OLECHAR* given() const noexcept { return units.c_str(); }

    Wide units;
    Wide read;
    Item item;
};

template <typename Interface> CQVComPtr<Interface> faceOf(IUnknown* object)
{
    void* face = nullptr;
    check(object->QueryInterface(cxIidOf<Interface>, &face) == S_OK, "a face of the adapter");
    return CQVComPtr<Interface>::Adopt(static_cast<Interface*>(face));
}

Wide takeText(BSTR text)
{
    Wide units(text, text + SysStringLen(text));
    SysFreeString(text);
    return units;
}

// The one expert of the run, initialised and with its cache loaded, and what a host keeps: the
// last update token the card issued.
struct Host {
    Host()
    {
        const cxCreateExpertFunction create = e2e::ExpertLibrary::instance().create();
        if (create == nullptr) {
            std::fprintf(stderr, "no expert: %s\n",
                         e2e::ExpertLibrary::instance().failure().c_str());
            std::abort();
        }
        IcxSysExpert* made = nullptr;
        check(create(&made) == S_OK, "the export");
        expert = CQVComPtr<IcxSysExpert>::Adopt(made);
        diagnostic = faceOf<IcxSysExpertDiagnostic>(made);
        firmware = faceOf<IcxSysExpertFirmware>(made);
        check(expert->Initialize() == S_OK, "Initialize");
        IcxSysEnumStringList* names = nullptr;
        check(expert->EnumItemNames(&names, 0) == S_OK, "the first listing");
        std::vector<Wide> listed;
        BSTR name = nullptr;
        while (names->Next(1, &name, nullptr) == S_OK)
            listed.push_back(takeText(name));
        names->Release();
        check(listed.size() == std::size(kItems), "the built-in items");
        for (std::size_t i = 0; i < listed.size(); ++i)
            check(listed[i] == kItems[i].name, "the built-in items");
    }
    ~Host()
    {
        check(expert->Shutdown() == S_OK, "Shutdown");
        diagnostic.Reset();
        firmware.Reset();
        expert.Reset();
    }

    CQVComPtr<IcxSysExpert> expert;
    CQVComPtr<IcxSysExpertDiagnostic> diagnostic;
    CQVComPtr<IcxSysExpertFirmware> firmware;
    // The image a host hands over: a few bytes that are no package.
    imagetest::ImageReference image{imagetest::TestBinaryImage::Make("no package\r\n")};
    Wide token; // the card's last token, empty until it issued one
};

Host& host()
{
    static Host made;
    return made;
}

// The tags asked for: some the items publish, some none does, the switchbox's deferred one.
constexpr uint32_t kTags[] = {kPropName, kPropVendor, kPropChassisText, 0, 0x7FFFFFF0, 0xFFFFFFFF};

void propertyBag(Host& h, const Name& name)
{
    IcxSysPropertyBag* bag = nullptr;
    const HRESULT answer = h.expert->GetItemPropertyBag(name.given(), &bag);
    expectAnswer(answer, name.item == Item::kNone ? CX_E_ITEM_NOT_EXIST : S_OK,
                 "GetItemPropertyBag");
    check((bag != nullptr) == (answer == S_OK), "GetItemPropertyBag's bag");
    if (bag == nullptr) return;
    BSTR text = nullptr;
    check(bag->GetString(kPropName, &text) == S_OK && takeText(text) == name.read,
          "the bag's name");
    check(bag->Release() == 0, "the host's bag keeps no other reference");
}

void attributes(Host& h, const Name& name, const std::vector<uint32_t>& tags, bool allowDeferred)
{
    IcxSysPropertyBag* bag = nullptr;
    const uint32_t none = 0;
    const HRESULT answer =
        h.expert->GetItemAttributes(name.given(), uint32_t(tags.size()),
                                    tags.empty() ? &none : tags.data(), allowDeferred, &bag);
    if (name.item == Item::kNone) {
        expectAnswer(answer, CX_E_ITEM_NOT_EXIST, "GetItemAttributes");
        check(bag == nullptr, "GetItemAttributes of no item hands out no bag");
        return;
    }
    bool deferred = false;
    for (const uint32_t tag : tags)
        deferred = deferred || (name.item == Item::kSwitchbox && tag == kPropChassisText);
    if (deferred && allowDeferred) {
        expectAnswer(answer, CX_E_REFRESH_PENDING, "GetItemAttributes deferred");
        check(bag == nullptr, "a deferred GetItemAttributes hands out no bag");
        return;
    }
    check(bag != nullptr, "GetItemAttributes hands out the bag");
    std::size_t present = 0;
    for (const uint32_t tag : tags)
        present += bag->HasTag(tag) == S_OK ? 1 : 0;
    const HRESULT expected = present == tags.size() ? S_OK
                             : present == 0         ? CX_E_NOT_FOUND
                                                    : S_FALSE;
    expectAnswer(answer, expected, "GetItemAttributes");
    check(bag->Release() == 0, "the host's bag keeps no other reference");
}

void runDiagnostic(Host& h, const Name& name, uint32_t flag, bool wantText)
{
    BSTR text = nullptr;
    const HRESULT answer =
        h.diagnostic->RunDiagnostic(name.given(), flag, wantText ? &text : nullptr);
    HRESULT expected = CX_E_ITEM_NOT_EXIST;
    if (name.item == Item::kKx16)
        expected = flag == 0 ? S_OK : CX_S_DIAG_FLAG_IGNORED;
    else if (name.item != Item::kNone)
        expected = E_NOTIMPL;
    expectAnswer(answer, expected, "RunDiagnostic");
    // The card's diagnostic writes no text: the host receives an empty one.
    check((text != nullptr) == (wantText && SUCCEEDED(answer)), "RunDiagnostic's text");
    check(takeText(text).empty(), "RunDiagnostic's text is empty");
}

void beginUpdate(Host& h, const Name& name, bool flag, uint32_t value)
{
    BSTR token = nullptr;
    const HRESULT answer = h.firmware->BeginFirmwareUpdate(name.given(), flag, value, &token);
    if (name.item == Item::kKx16) {
        // A process that is not elevated receives no token.
        check(answer == S_OK || answer == CX_E_URI_UNAUTHORIZED, "BeginFirmwareUpdate of the card");
        check((token != nullptr) == (answer == S_OK), "BeginFirmwareUpdate's token");
        if (token == nullptr) return;
        h.token = takeText(token);
        check(h.token.size() == 38 && h.token.front() == u'{' && h.token.back() == u'}',
              "a token in registry form");
        return;
    }
    expectAnswer(answer, name.item == Item::kNone ? CX_E_ITEM_NOT_EXIST : E_NOTIMPL,
                 "BeginFirmwareUpdate");
    check(token == nullptr, "BeginFirmwareUpdate refused hands out no token");
}

// The card takes the last token it issued and refuses the image, which is no package; any other
// token it refuses before it looks at the image.
void update(Host& h, const Name& name, bool withIssuedToken, bool force)
{
    const Wide& token = withIssuedToken ? h.token : name.read;
    const HRESULT answer =
        h.firmware->UpdateFirmware(name.given(), token.c_str(), force, name.given(), h.image.get());
    HRESULT expected = CX_E_ITEM_NOT_EXIST;
    if (name.item == Item::kKx16) {
        expected = !token.empty() && token == h.token ? CX_E_FIRMWARE_BAD_IMAGE : E_INVALIDARG;
    } else if (name.item != Item::kNone) {
        expected = E_NOTIMPL;
    }
    expectAnswer(answer, expected, "UpdateFirmware");
    check(h.image->life()->references == 1, "UpdateFirmware keeps no reference on the image");
}

void updateStatus(Host& h, const Name& name, bool wantPercent, bool wantText)
{
    uint32_t state = 0x5A5A5A5A;
    uint32_t percent = 0x5A5A5A5A;
    BSTR text = nullptr;
    const HRESULT answer = h.firmware->GetFirmwareUpdateStatus(
        name.given(), &state, wantPercent ? &percent : nullptr, wantText ? &text : nullptr);
    if (name.item == Item::kKx16) {
        expectAnswer(answer, S_OK, "GetFirmwareUpdateStatus of the card");
        check(state == kFwStateIdle, "the card never updated");
        check(percent == (wantPercent ? kFwPercentDone : 0x5A5A5A5A), "the card's percentage");
        check((text != nullptr) == wantText && takeText(text).empty(), "the card's status text");
        return;
    }
    expectAnswer(answer, name.item == Item::kNone ? CX_E_ITEM_NOT_EXIST : E_NOTIMPL,
                 "GetFirmwareUpdateStatus");
    check(state == 0x5A5A5A5A && percent == 0x5A5A5A5A && text == nullptr,
          "GetFirmwareUpdateStatus refused writes nothing");
}

// What the expert does not support it refuses whatever the name.
void unsupported(Host& h, const Name& name, uint8_t which)
{
    BSTR text = nullptr;
    HRESULT answer = S_OK;
    switch (which % 4) {
    case 0:
        answer = h.diagnostic->StartDiagnostic(name.given(), 0);
        break;
    case 1:
        answer = h.diagnostic->GetDiagnosticReport(name.given(), &text);
        break;
    case 2:
        answer = h.firmware->UpdateFirmware2(name.given(), name.given(), FALSE, name.given());
        break;
    default:
        answer = h.firmware->FirmwareCommand(name.given(), name.given());
        break;
    }
    expectAnswer(answer, E_NOTIMPL, "an unsupported operation");
    check(text == nullptr, "an unsupported operation writes no text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Host& h = host();
    FuzzedDataProvider input(data, size);
    const uint8_t operation = input.ConsumeIntegral<uint8_t>();
    const uint8_t flags = input.ConsumeIntegral<uint8_t>();
    const uint32_t value = input.ConsumeIntegral<uint32_t>();
    std::vector<uint32_t> tags(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (uint32_t& tag : tags) {
        const uint8_t pick = input.ConsumeIntegral<uint8_t>();
        tag = pick < std::size(kTags) ? kTags[pick] : uint32_t(pick) << 12 | 0x1000000;
    }
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
    Wide units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(OLECHAR(bytes[i] | bytes[i + 1] << 8));
    const Name name(std::move(units));
    const bool first = (flags & 1) != 0;
    const bool second = (flags & 2) != 0;

    switch (operation % 7) {
    case 0:
        propertyBag(h, name);
        break;
    case 1:
        attributes(h, name, tags, first);
        break;
    case 2:
        runDiagnostic(h, name, second ? value : 0, first);
        break;
    case 3:
        beginUpdate(h, name, first, value);
        break;
    case 4:
        update(h, name, first, second);
        break;
    case 5:
        updateStatus(h, name, first, second);
        break;
    default:
        unsupported(h, name, flags);
        break;
    }
    // Whatever the host passed, the expert keeps to the driver contract.
    if (qvkylsim_getContractBreachCount() != 0) {
        char breach[512] = "";
        qvkylsim_getContractBreach(0, breach, sizeof breach);
        std::fprintf(stderr, "a driver call broke the driver contract: %s\n", breach);
        std::abort();
    }
    return 0;
}
