// CcxSysEnumPropertyTagsSTL: the property tags of a bag, in ascending order, handed to a host as
// IcxSysEnumPropertyTag.
#pragma once

#include "confixcpp/com_thread_model.h"
#include "confixcpp/propbag/enum_on_stl.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxidentifiers.h>

#include <cstdint>
#include <set>

// A tag is handed out as it is.
struct CcxCopyPropertyTag {
    static HRESULT copy(uint32_t* to, uint32_t from) noexcept
    {
        *to = from;
        return S_OK;
    }
    static void destroy(uint32_t*) noexcept {}
};

using CcxPropertyTagSet = std::set<uint32_t>;

using CcxEnumPropertyTagsBase =
    CQVComEnumOnSTL<IcxSysEnumPropertyTag, &IID_IcxSysEnumPropertyTag, uint32_t, CcxCopyPropertyTag,
                    CcxPropertyTagSet, CQVComMultiThreadModelNoCS>;

// Owns the snapshot of tags it walks (Create takes a CcxPropertyTagSet over).
class CcxSysEnumPropertyTagsSTL
    : public CQVComEnumOwningSTL<CcxSysEnumPropertyTagsSTL, CcxEnumPropertyTagsBase> {
protected:
    using CQVComEnumOwningSTL::CQVComEnumOwningSTL;
    ~CcxSysEnumPropertyTagsSTL() = default;
};
