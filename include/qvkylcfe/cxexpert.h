// The five faces of the expert, all answered by the one object createKylConfixExpert hands out:
// identity, items and properties, plug and play, diagnostics and firmware. Names are
// NUL-terminated wide text; texts handed out are BSTRs the host frees with SysFreeString.
#ifndef QVKYLCFE_CXEXPERT_H
#define QVKYLCFE_CXEXPERT_H

#include "cxbase.h"
#include "cxidentifiers.h"

#include <cstdint>

// Firmware update states reported by IcxSysExpertFirmware::GetFirmwareUpdateStatus.
inline constexpr uint32_t kFwStateIdle = 2;               // no update has run yet
inline constexpr uint32_t kFwStateUpdating = 0xFFFFFFFEu; // an accepted update is running
inline constexpr uint32_t kFwStateSucceeded = 3;          // the last update applied the firmware
inline constexpr uint32_t kFwStateFailed = 5;             // the last update failed
// The percentage reported while an update runs and the device does not tell its progress.
inline constexpr uint32_t kFwPercentUnknown = 0xFFFFFFFFu;
// The percentage reported whenever no update runs.
inline constexpr uint32_t kFwPercentDone = 100;

// Identity, slots 3 to 6.
struct IcxSysExpertInfo : public IUnknown {
    // Slot 3. The expert's class identifier (kKylExpertClassId for this expert).
    STDMETHOD(GetClassId)(GUID* classId) PURE;
    // Slot 4. The name to show to people.
    STDMETHOD(GetDisplayName)(BSTR* name) PURE;
    // Slot 5.
    STDMETHOD(GetVersion)(BSTR* version) PURE;
    // Slot 6. A short stable identifier of the expert.
    STDMETHOD(GetId)(BSTR* id) PURE;
};

// The main face: lifetime and items, slots 7 to 12 after the identity.
struct IcxSysExpert : public IcxSysExpertInfo {
    // Slot 7. Brings the expert up; required before any of the operations below and of the other
    // faces. Called again, it builds a new expert before dropping the old one.
    STDMETHOD(Initialize)() PURE;
    // Slot 8. Drops the notification sink and takes the expert down.
    STDMETHOD(Shutdown)() PURE;
    // Slot 9. Hands one property bag per item to the receiver; S_FALSE when there is no item.
    STDMETHOD(GetAllItemPropertyBags)(IcxSysItemReceiver* receiver) PURE;
    // Slot 10. The item names; S_FALSE and out untouched when there is none. The filter is
    // reserved.
    STDMETHOD(EnumItemNames)(IcxSysEnumStringList** names, uint32_t filter) PURE;
    // Slot 11. A copy of the item's property bag; CX_E_ITEM_NOT_EXIST for an unknown name.
    STDMETHOD(GetItemPropertyBag)(const OLECHAR* name, IcxSysPropertyBag** bag) PURE;
    // Slot 12. The item's property bag brought up to date for the count tags: S_OK when all of
    // them are present, S_FALSE when some are, CX_E_NOT_FOUND (with the bag) when none is. With
    // allowDeferred, attributes that take long answer CX_E_REFRESH_PENDING and arrive later with
    // a kItemChanged notice.
    STDMETHOD(GetItemAttributes)
    (const OLECHAR* name, uint32_t count, const uint32_t* tags, BOOL allowDeferred,
     IcxSysPropertyBag** bag) PURE;
};

// Plug and play, slot 3.
struct IcxSysExpertPlugPlay : public IUnknown {
    // Slot 3. Registers the sink that receives change notices, replacing the previous one; null
    // clears it.
    STDMETHOD(SetNotificationSink)(IcxSysNotificationSink* sink) PURE;
};

// Diagnostics, slots 3 to 5.
struct IcxSysExpertDiagnostic : public IUnknown {
    // Slot 3.
    STDMETHOD(StartDiagnostic)(const OLECHAR* name, uint32_t value) PURE;
    // Slot 4. Runs the item's diagnostic; text (optional) receives its report. When the item can
    // only run the plain diagnostic, a nonzero flag answers CX_S_DIAG_FLAG_IGNORED.
    STDMETHOD(RunDiagnostic)(const OLECHAR* name, uint32_t flag, BSTR* text) PURE;
    // Slot 5.
    STDMETHOD(GetDiagnosticReport)(const OLECHAR* name, BSTR* report) PURE;
};

// Firmware, slots 3 to 7. An update is requested with a token from BeginFirmwareUpdate and then
// followed with GetFirmwareUpdateStatus until the state is no longer kFwStateUpdating.
struct IcxSysExpertFirmware : public IUnknown {
    // Slot 3. Issues a new update token for the item (only to an elevated process).
    STDMETHOD(BeginFirmwareUpdate)
    (const OLECHAR* name, BOOL flag, uint32_t value, BSTR* token) PURE;
    // Slot 4. Starts an update with the package image; S_FALSE when the device already runs the
    // package's version and force is not set.
    STDMETHOD(UpdateFirmware)
    (const OLECHAR* name, const OLECHAR* token, BOOL force, const OLECHAR* text,
     IcxSysBinaryImage* image) PURE;
    // Slot 5.
    STDMETHOD(UpdateFirmware2)
    (const OLECHAR* name, const OLECHAR* token, BOOL force, const OLECHAR* text) PURE;
    // Slot 6.
    STDMETHOD(FirmwareCommand)(const OLECHAR* name, const OLECHAR* command) PURE;
    // Slot 7. The update state (a kFwState value) and, where the pointers are given, the
    // percentage done and a text.
    STDMETHOD(GetFirmwareUpdateStatus)
    (const OLECHAR* name, uint32_t* state, uint32_t* percent, BSTR* text) PURE;
};

#endif
