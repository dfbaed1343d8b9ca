// The host's own objects that the expert calls: the notification sink, the receiver of item
// property bags and the firmware image. A host implements them; the expert takes its own
// references on what it keeps and releases them when it is done.
#ifndef QVKYLCFE_CXHOSTOBJECTS_H
#define QVKYLCFE_CXHOSTOBJECTS_H

#include "cxbase.h"
#include "cxidentifiers.h"

#include <cstdint>

// Notice kinds handed to IcxSysNotificationSink::Notify.
inline constexpr uint32_t kItemAdded = 1;
inline constexpr uint32_t kItemRemoved = 2;
inline constexpr uint32_t kItemChanged = 3;

// Registered through IcxSysExpertPlugPlay::SetNotificationSink. The expert calls it on one of its
// own background threads, never while a host call into the expert waits for it.
struct IcxSysNotificationSink : public IUnknown {
    // Slot 3. source is the expert's main face, kind one of kItemAdded, kItemRemoved and
    // kItemChanged, names the affected items. The sink takes its own references on what it keeps.
    STDMETHOD(Notify)(IcxSysExpert* source, uint32_t kind, IcxSysEnumStringList* names) PURE;
};

// Handed to IcxSysExpert::GetAllItemPropertyBags. An expert reports through whichever of the
// three operations suits what it lists; this expert hands over one property bag per item.
struct IcxSysItemReceiver : public IUnknown {
    // Slot 3. The name of one item.
    STDMETHOD(ReceiveItemName)(const OLECHAR* name) PURE;
    // Slot 4. An item whose data could not be produced, and why.
    STDMETHOD(ReceiveItemFailure)(const OLECHAR* name, HRESULT result) PURE;
    // Slot 5. The property bag of one item; the receiver takes its own reference to keep it. The
    // expert ignores the result.
    STDMETHOD(ReceivePropertyBag)(IcxSysPropertyBag* bag) PURE;
};

// Handed to IcxSysExpertFirmware::UpdateFirmware: the bytes of a firmware package file. The expert
// holds a reference for as long as it reads them.
struct IcxSysBinaryImage : public IUnknown {
    // Slot 3. The number of bytes of the image.
    STDMETHOD(GetSize)(uint64_t* size) PURE;
    // Slot 4. The address of those bytes, valid while the object lives.
    STDMETHOD(GetData)(const uint8_t** data) PURE;
};

#endif
