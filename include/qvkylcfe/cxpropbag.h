// The property bag: typed values under 32-bit tags, with a set of modified tags and a lock a client
// may hold across several calls. Four versions, each extending the one before with new slots, so
// one object answers all four with the same pointer.
//
// Setters store a new value or overwrite one of the same type; a value of another type answers
// CX_E_TYPE_MISMATCH and changes nothing. Getters answer CX_E_NOT_FOUND for an absent tag and
// CX_E_TYPE_MISMATCH for a value of another type, and never convert.
#ifndef QVKYLCFE_CXPROPBAG_H
#define QVKYLCFE_CXPROPBAG_H

#include "cxbase.h"
#include "cxidentifiers.h"
#include "cxpropvalues.h"

#include <cstdint>

// Slots 3 to 21.
struct IcxSysPropertyBag : public IUnknown {
    // Slot 3. The tags in ascending order; S_FALSE and a null enumerator for an empty bag.
    STDMETHOD(EnumTags)(IcxSysEnumPropertyTag** tags) PURE;
    // Slot 4. S_OK when the tag is present, S_FALSE when it is absent.
    STDMETHOD(HasTag)(uint32_t tag) PURE;
    // Slot 5. The value's type code (kTagTypeBool ... kTagTypeTimestamp).
    STDMETHOD(GetTagType)(uint32_t tag, uint32_t* type) PURE;
    // Slot 6. Removes the value and its modified mark.
    STDMETHOD(RemoveTag)(uint32_t tag) PURE;
    // Slot 7. Removes every value and every modified mark.
    STDMETHOD(Clear)() PURE;
    // Slots 8 to 14: setters. A successful store marks the tag modified.
    STDMETHOD(SetBool)(uint32_t tag, BOOL value) PURE;
    STDMETHOD(SetLong)(uint32_t tag, int32_t value) PURE;
    STDMETHOD(SetULong)(uint32_t tag, uint32_t value) PURE;
    STDMETHOD(SetDouble)(uint32_t tag, double value) PURE;
    STDMETHOD(SetGuid)(uint32_t tag, REFGUID value) PURE;
    // The text is copied up to its first NUL; a null text stores a null string.
    STDMETHOD(SetString)(uint32_t tag, const OLECHAR* value) PURE;
    // Not supported: E_NOTIMPL (timestamps are stored through SetTimestamp).
    STDMETHOD(SetDateTime)(uint32_t tag, const cxSysAttrDateTime* value) PURE;
    // Slots 15 to 21: getters.
    STDMETHOD(GetBool)(uint32_t tag, BOOL* value) PURE;
    STDMETHOD(GetLong)(uint32_t tag, int32_t* value) PURE;
    STDMETHOD(GetULong)(uint32_t tag, uint32_t* value) PURE;
    STDMETHOD(GetDouble)(uint32_t tag, double* value) PURE;
    STDMETHOD(GetGuid)(uint32_t tag, GUID* value) PURE;
    // A new copy the caller frees with SysFreeString (null for a null string and on failure).
    STDMETHOD(GetString)(uint32_t tag, BSTR* value) PURE;
    // A timestamp as local calendar time; all -1 when there is none.
    STDMETHOD(GetDateTime)(uint32_t tag, cxSysAttrDateTime* value) PURE;
};

// Adds slots 22 and 23.
struct IcxSysPropertyBag2 : public IcxSysPropertyBag {
    // Slot 22. A new bag with copies of every value and no modified marks; one reference for the
    // caller.
    STDMETHOD(Clone)(IcxSysPropertyBag** copy) PURE;
    // Slot 23. Drops every modified mark; S_FALSE when there was none.
    STDMETHOD(ClearModified)() PURE;
};

// Adds slots 24 to 26.
struct IcxSysPropertyBag3 : public IcxSysPropertyBag2 {
    // Slot 24. The modified tags in ascending order; S_FALSE and a null enumerator when none is.
    STDMETHOD(EnumModifiedTags)(IcxSysEnumPropertyTag** tags) PURE;
    // Slot 25.
    STDMETHOD(GetTimestamp)(uint32_t tag, cxSysAttrTimestampUTC* value) PURE;
    // Slot 26.
    STDMETHOD(SetTimestamp)(uint32_t tag, const cxSysAttrTimestampUTC& value) PURE;
};

// Adds slots 27 to 30.
struct IcxSysPropertyBag4 : public IcxSysPropertyBag3 {
    // Slot 27. Takes the bag's lock once more and keeps it after returning, so that several calls
    // of this thread are seen as one.
    STDMETHOD(Lock)() PURE;
    // Slot 28. Gives up one hold taken by Lock, on the same thread; E_FAIL when none is held.
    STDMETHOD(Unlock)() PURE;
    // Slot 29. Drops the tag's modified mark (S_FALSE when it had none); anyModified, when given,
    // tells whether any tag is still marked.
    STDMETHOD(ClearModifiedTag)(uint32_t tag, BOOL* anyModified) PURE;
    // Slot 30. Marks a present tag modified.
    STDMETHOD(MarkModified)(uint32_t tag) PURE;
};

#endif
