// A minimal configuration host: creates the expert through its export, initialises it, lists
// the items with their firmware versions, and takes the expert down again.
#include <qvkylcfe/qvkylcfe.h>

#include <cstdio>
#include <string>

namespace {

// The names and versions here are ASCII, so each UTF-16 unit is one character.
std::string narrow(const OLECHAR* text)
{
    std::string narrowed;
    for (; text != nullptr && *text != 0; ++text)
        narrowed += static_cast<char>(*text);
    return narrowed;
}

std::string textOf(IcxSysPropertyBag* bag, uint32_t tag)
{
    BSTR text = nullptr;
    if (bag->GetString(tag, &text) != S_OK) return {};
    const std::string narrowed = narrow(text);
    SysFreeString(text);
    return narrowed;
}

int listItems(IcxSysExpert* expert)
{
    BSTR name = nullptr;
    BSTR version = nullptr;
    if (expert->GetDisplayName(&name) != S_OK || expert->GetVersion(&version) != S_OK) return 1;
    std::printf("expert %s %s\n", narrow(name).c_str(), narrow(version).c_str());
    SysFreeString(name);
    SysFreeString(version);

    IcxSysEnumStringList* names = nullptr;
    if (FAILED(expert->EnumItemNames(&names, 0)) || names == nullptr) return 1;
    BSTR item = nullptr;
    uint32_t fetched = 0;
    while (names->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        IcxSysPropertyBag* bag = nullptr;
        if (expert->GetItemPropertyBag(item, &bag) == S_OK) {
            const std::string firmware = textOf(bag, kPropFirmwareVersion);
            std::printf("%s%s%s\n", narrow(item).c_str(), firmware.empty() ? "" : ": firmware ",
                        firmware.c_str());
            bag->Release();
        }
        SysFreeString(item);
    }
    names->Release();
    return 0;
}

} // namespace

int main()
{
    IcxSysExpert* expert = nullptr;
    if (createKylConfixExpert(&expert) != S_OK) {
        std::fputs("the expert could not be created\n", stderr);
        return 1;
    }
    int status = 1;
    if (SUCCEEDED(expert->Initialize())) {
        status = listItems(expert);
        expert->Shutdown();
    } else {
        std::fputs("the expert could not start\n", stderr);
    }
    expert->Release();
    return status;
}
