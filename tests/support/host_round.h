// What a host does in one round of a soak, through the export: a new adapter, Initialize, the
// names of the items and every item's bag, Shutdown and the last Release.
#pragma once

#include <qvkylcfe/qvkylcfe.h>

#include <cstdint>

namespace qvhost {

// A host's receiver of bags that counts them and keeps none.
class CountingReceiver final : public IcxSysItemReceiver {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) noexcept override
    {
        if (out != nullptr) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return 1; }
    STDMETHODIMP ReceiveItemName(const OLECHAR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveItemFailure(const OLECHAR*, HRESULT) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ReceivePropertyBag(IcxSysPropertyBag* bag) noexcept override
    {
        if (bag != nullptr) ++bags;
        return S_OK;
    }

    int64_t bags = 0;
};

// The number of names an enumerator lists; releases it.
inline int64_t countNames(IcxSysEnumStringList* names)
{
    int64_t count = 0;
    for (;;) {
        BSTR name = nullptr;
        uint32_t fetched = 0;
        const HRESULT result = names->Next(1, &name, &fetched);
        if (fetched == 1) {
            ++count;
            SysFreeString(name);
        }
        if (result != S_OK) break;
    }
    names->Release();
    return count;
}

// One round with the export create; null when every call succeeded and the host was told of
// items, one bag per name, otherwise what failed. The adapter is released in every case.
inline const char* hostRound(cxCreateExpertFunction create)
{
    if (create == nullptr) return "the export was not found";
    IcxSysExpert* expert = nullptr;
    if (create(&expert) != S_OK || expert == nullptr) return "createKylConfixExpert";
    const char* failed = nullptr;
    IcxSysEnumStringList* names = nullptr;
    CountingReceiver receiver;
    if (expert->Initialize() != S_OK) {
        failed = "Initialize";
    } else if (expert->EnumItemNames(&names, 0) != S_OK || names == nullptr) {
        failed = "EnumItemNames";
    } else if (const int64_t listed = countNames(names); listed == 0) {
        failed = "EnumItemNames listed no item";
    } else if (expert->GetAllItemPropertyBags(&receiver) != S_OK) {
        failed = "GetAllItemPropertyBags";
    } else if (receiver.bags != listed) {
        failed = "GetAllItemPropertyBags handed out another number of bags than of names";
    } else if (expert->Shutdown() != S_OK) {
        failed = "Shutdown";
    }
    expert->Release();
    return failed;
}

} // namespace qvhost
