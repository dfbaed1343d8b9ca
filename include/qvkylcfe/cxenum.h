// The enumerators the expert hands to a host: property tags of a bag and names of items. Each walks
// a snapshot taken when it was made, so later changes of the source do not show in it.
#ifndef QVKYLCFE_CXENUM_H
#define QVKYLCFE_CXENUM_H

#include "cxbase.h"
#include "cxidentifiers.h"

#include <cstdint>

// Property tags in ascending order.
struct IcxSysEnumPropertyTag : public IUnknown {
    // Slot 3. Copies up to count tags from the current position into tags and moves past them;
    // fetched (which may be null only when count is 1) receives how many were copied. S_OK when
    // count tags were copied, S_FALSE when the list ended first.
    STDMETHOD(Next)(uint32_t count, uint32_t* tags, uint32_t* fetched) PURE;
    // Slot 4. Moves count tags on; S_FALSE when the list ends first.
    STDMETHOD(Skip)(uint32_t count) PURE;
    // Slot 5. Back to the first tag.
    STDMETHOD(Reset)() PURE;
    // Slot 6. A new enumerator over the same tags at the same position, moving independently.
    STDMETHOD(Clone)(IcxSysEnumPropertyTag** copy) PURE;
};

// Item names. Every name Next hands out is a new BSTR that the receiver frees with SysFreeString.
struct IcxSysEnumStringList : public IUnknown {
    // Slot 3. As IcxSysEnumPropertyTag::Next, with names.
    STDMETHOD(Next)(uint32_t count, BSTR* names, uint32_t* fetched) PURE;
    // Slot 4.
    STDMETHOD(Skip)(uint32_t count) PURE;
    // Slot 5.
    STDMETHOD(Reset)() PURE;
    // Slot 6.
    STDMETHOD(Clone)(IcxSysEnumStringList** copy) PURE;
};

#endif
