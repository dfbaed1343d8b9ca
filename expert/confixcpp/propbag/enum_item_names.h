// CcxSysEnumItemNamesSTL: item names in the order they were gathered, handed to a host as
// IcxSysEnumStringList. Every name Next hands out is a new BSTR the receiver frees.
#pragma once

#include "confixcpp/com_ptr.h"
#include "confixcpp/com_thread_model.h"
#include "confixcpp/propbag/enum_on_stl.h"
#include "qv/dsc/string_base.h"
#include "qv/dsc/vector.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxidentifiers.h>

#include <span>
#include <string>

// A name is handed out as a SysAllocString copy of its text.
struct CcxCopyItemName {
    static HRESULT copy(BSTR* to, const qv::dsc::StringBase& from) noexcept
    {
        *to = SysAllocString(from.c_str());
        return *to == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    static void destroy(BSTR* name) noexcept
    {
        SysFreeString(*name);
        *name = nullptr;
    }
};

using CcxItemNameList = qv::dsc::Vector<qv::dsc::StringBase>;

using CcxEnumItemNamesBase =
    CQVComEnumOnSTL<IcxSysEnumStringList, &IID_IcxSysEnumStringList, BSTR, CcxCopyItemName,
                    CcxItemNameList, CQVComMultiThreadModelNoCS>;

// Owns the snapshot of names it walks (Create takes a CcxItemNameList over); the names go with
// it and their buffer returns to the task allocator.
class CcxSysEnumItemNamesSTL
    : public CQVComEnumOwningSTL<CcxSysEnumItemNamesSTL, CcxEnumItemNamesBase> {
protected:
    using CQVComEnumOwningSTL::CQVComEnumOwningSTL;
    ~CcxSysEnumItemNamesSTL() = default;
};

namespace confixcpp {

// The expert's UTF-8 item names, in the order given, as a new name enumerator with one reference
// for the caller. Throws a long (the enumerator's creation) or a std::exception: a name that is not
// UTF-8 by the strict rules of qv::dsc, out of memory, a list too long for 32-bit sizes.
CQVComPtr<IcxSysEnumStringList> makeItemNameEnumerator(std::span<const std::string> names);

} // namespace confixcpp
