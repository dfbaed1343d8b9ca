// CcxSysEnumPropertyTagsSTL: the property tags of a bag, in ascending order, handed to a host as
// IcxSysEnumPropertyTag.
#pragma once

#include "confixcpp/com_thread_model.h"
#include "confixcpp/propbag/enum_on_stl.h"

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxidentifiers.h>

#include <cstdint>
#include <set>
#include <utility>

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

// Owns the snapshot of tags it walks; its clones hold a reference to it.
class CcxSysEnumPropertyTagsSTL : public CcxEnumPropertyTagsBase {
public:
    // Answers a new enumerator over tags, which it takes over, with one reference; a failed
    // creation throws its result as a long.
    static CQVComPtr<IcxSysEnumPropertyTag> Create(CcxPropertyTagSet&& tags)
    {
        return createEnumerator<CcxSysEnumPropertyTagsSTL>(std::move(tags));
    }

protected:
    explicit CcxSysEnumPropertyTagsSTL(CcxPropertyTagSet&& tags) noexcept : m_tags(std::move(tags))
    {
        Init(nullptr, m_tags);
    }
    ~CcxSysEnumPropertyTagsSTL() = default;

private:
    CcxPropertyTagSet m_tags;
};
