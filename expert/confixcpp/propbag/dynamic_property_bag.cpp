/*
 * Keeps typed values by 32-bit tag, with a set of marks for the modified tags, both guarded by one
 * recursive lock. Setters build an object of the stored type and hand it to store; value getters
 * go through find, which checks the type, and copy the answer out while the lock is held. A tag
 * keeps its type as long as its value stays in the bag, and a mark outlives no value. Clone
 * duplicates the value objects directly, whereas CopyFrom reads another bag through its interface
 * and writes with this bag's own setters. Work that may throw runs inside resultOfCall, because
 * the interface methods are noexcept.
 */
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "confixcpp/com_ptr.h"
#include "confixcpp/propbag/cqv_bstr.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "confixcpp/propbag/enum_property_tags.h"
#include "confixcpp/propbag/local_date_time.h"
#include "confixcpp/propbag/result_of_call.h"

#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxresult.h>

#include <utility>

using confixcpp::resultOfCall;
using Toolbin::CqvCSLock;

namespace {

// Marks a tag modified for a store that may still fail: unless kept, the mark this made is taken
// back when the store leaves.
class PendingMark {
public:
    PendingMark(std::set<uint32_t>& marks, uint32_t tag) : m_marks(marks)
    {
        // For a tag already marked, insert adds nothing and made is false, so the older mark
        // survives a failed store.
        auto [where, made] = m_marks.insert(tag);
        m_where = where;
        m_made = made;
    }
    ~PendingMark()
    {
        // Erasing by iterator needs no search, and a std::set iterator stays valid while other
        // tags are inserted or erased.
        if (m_made) m_marks.erase(m_where);
    }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

    void keep() noexcept { m_made = false; }

private:
    std::set<uint32_t>& m_marks;
    std::set<uint32_t>::iterator m_where;
    bool m_made = false;
};

// Reads a value through read and, when that succeeds, stores it through write.
template <typename T, typename Read, typename Write> HRESULT relay(Read&& read, Write&& write)
{
    // Only a failure code stops the relay. A read that answers S_FALSE still has its value
    // written, which is T{} if the read left it alone.
    T value{};
    const HRESULT result = read(&value);
    return FAILED(result) ? result : write(value);
}

} // namespace

// A new value object for an absent tag, an overwrite in place for a value of the same type, a
// mismatch for any other. Everything that can fail is done before the bag changes.
template <typename T> HRESULT CcxDynamicPropertyBag::store(uint32_t tag, T&& value)
{
    CqvCSLock hold(m_lock);
    // One search serves both lookup and insertion. With tags 3 and 9 present, storing 5 finds 9:
    // the tag is absent, and 9 is the hint before which 5 goes.
    const auto found = m_values.lower_bound(tag);
    const bool present = found != m_values.end() && found->first == tag;
    CcxTemplatePropertyValue<T>* stored = present ? found->second->As<T>() : nullptr;
    // After SetLong on a tag, SetULong on it ends here with value and mark untouched; RemoveTag
    // must come first to change the type.
    if (present && stored == nullptr) return CX_E_TYPE_MISMATCH;
    std::unique_ptr<CcxTemplatePropertyValue<T>> made;
    if (!present) made = std::make_unique<CcxTemplatePropertyValue<T>>(std::move(value));
    // The mark comes before the value because inserting it may throw: an overwrite has then not
    // begun. If emplace_hint throws instead, the destructor takes the mark back, still under the
    // lock, since hold was declared earlier and goes later.
    PendingMark mark(m_modified, tag);
    if (present)
        stored->Value() = std::move(value);
    else
        m_values.emplace_hint(found, tag, std::move(made));
    mark.keep();
    return S_OK;
}

// The caller must hold m_lock, and for as long as it uses value: the pointer leads into the bag's
// own object, which a store or removal may change or destroy. On failure value is left alone.
template <typename T>
HRESULT CcxDynamicPropertyBag::find(uint32_t tag, const T*& value) const noexcept
{
    const auto found = m_values.find(tag);
    if (found == m_values.end()) return CX_E_NOT_FOUND;
    const CcxTemplatePropertyValue<T>* stored = found->second->As<T>();
    if (stored == nullptr) return CX_E_TYPE_MISMATCH;
    value = &stored->Value();
    return S_OK;
}

// The getter rule: out is written only when the tag holds a T value.
template <typename T> HRESULT CcxDynamicPropertyBag::fetch(uint32_t tag, T* out) noexcept
{
    if (out == nullptr) return E_POINTER;
    CqvCSLock hold(m_lock);
    const T* stored = nullptr;
    // T comes from the type of out, so the getter's parameter alone decides which stored type
    // matches.
    const HRESULT result = find(tag, stored);
    if (result == S_OK) *out = *stored;
    return result;
}

HRESULT CcxDynamicPropertyBag::enumerate(bool modifiedOnly, IcxSysEnumPropertyTag** tags) noexcept
{
    if (tags == nullptr) return E_POINTER;
    *tags = nullptr;
    return resultOfCall([&] {
        // The tags are copied under the lock and the enumerator is made from that copy after the
        // lock is left, so later changes to the bag do not disturb a listing under way.
        CcxPropertyTagSet snapshot;
        {
            CqvCSLock hold(m_lock);
            if (modifiedOnly) {
                snapshot = m_modified;
            } else {
                for (const auto& entry : m_values)
                    snapshot.emplace_hint(snapshot.end(), entry.first);
            }
        }
        // An empty listing is a success without an enumerator: the caller gets S_FALSE and a null
        // pointer, which copyFrom allows for when it reads a source.
        if (snapshot.empty()) return S_FALSE;
        *tags = CcxSysEnumPropertyTagsSTL::Create(std::move(snapshot)).Detach();
        return S_OK;
    });
}

STDMETHODIMP CcxDynamicPropertyBag::EnumTags(IcxSysEnumPropertyTag** tags) noexcept
{
    return enumerate(false, tags);
}

STDMETHODIMP CcxDynamicPropertyBag::HasTag(uint32_t tag) noexcept
{
    CqvCSLock hold(m_lock);
    // S_FALSE is a success code too, so a caller must compare with S_OK rather than use SUCCEEDED.
    return m_values.contains(tag) ? S_OK : S_FALSE;
}

STDMETHODIMP CcxDynamicPropertyBag::GetTagType(uint32_t tag, uint32_t* type) noexcept
{
    if (type == nullptr) return E_POINTER;
    CqvCSLock hold(m_lock);
    const auto found = m_values.find(tag);
    if (found == m_values.end()) return CX_E_NOT_FOUND;
    *type = found->second->Type();
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::RemoveTag(uint32_t tag) noexcept
{
    CqvCSLock hold(m_lock);
    if (m_values.erase(tag) == 0) return CX_E_NOT_FOUND;
    // The mark goes with the value; left behind, it would make EnumModifiedTags list a tag the bag
    // no longer holds.
    m_modified.erase(tag);
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::Clear() noexcept
{
    CqvCSLock hold(m_lock);
    m_values.clear();
    m_modified.clear();
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::SetBool(uint32_t tag, BOOL value) noexcept
{
    // The comparison yields a bool, the type the bag stores, so a BOOL of 2 is kept as true and
    // read back as TRUE.
    return resultOfCall([&] { return store(tag, value != FALSE); });
}

STDMETHODIMP CcxDynamicPropertyBag::SetLong(uint32_t tag, int32_t value) noexcept
{
    // The cast makes a temporary. Passing the parameter itself would deduce T as a reference type,
    // which no stored value has; the other setters do likewise.
    return resultOfCall([&] { return store(tag, int32_t(value)); });
}

STDMETHODIMP CcxDynamicPropertyBag::SetULong(uint32_t tag, uint32_t value) noexcept
{
    return resultOfCall([&] { return store(tag, uint32_t(value)); });
}

STDMETHODIMP CcxDynamicPropertyBag::SetDouble(uint32_t tag, double value) noexcept
{
    return resultOfCall([&] { return store(tag, double(value)); });
}

STDMETHODIMP CcxDynamicPropertyBag::SetGuid(uint32_t tag, REFGUID value) noexcept
{
    return resultOfCall([&] { return store(tag, GUID(value)); });
}

STDMETHODIMP CcxDynamicPropertyBag::SetString(uint32_t tag, const OLECHAR* value) noexcept
{
    // The copy is made before store takes the lock and is then moved into the bag, so the caller
    // keeps its own text. A null value is stored as a null string, not as an absent tag.
    return resultOfCall([&] { return store(tag, CqvBStr(value)); });
}

// Calendar times are never stored: timestamps come in through SetTimestamp.
STDMETHODIMP CcxDynamicPropertyBag::SetDateTime(uint32_t, const cxSysAttrDateTime*) noexcept
{
    return E_NOTIMPL;
}

STDMETHODIMP CcxDynamicPropertyBag::GetBool(uint32_t tag, BOOL* value) noexcept
{
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    CqvCSLock hold(m_lock);
    // fetch would not do here: it looks for a value of the out type, and BOOL is an integer while
    // the bag holds bool. Unlike fetch, this getter also writes its default when the tag is
    // missing.
    const bool* stored = nullptr;
    const HRESULT result = find(tag, stored);
    if (result == S_OK) *value = *stored ? TRUE : FALSE;
    return result;
}

STDMETHODIMP CcxDynamicPropertyBag::GetLong(uint32_t tag, int32_t* value) noexcept
{
    return fetch(tag, value);
}

STDMETHODIMP CcxDynamicPropertyBag::GetULong(uint32_t tag, uint32_t* value) noexcept
{
    return fetch(tag, value);
}

STDMETHODIMP CcxDynamicPropertyBag::GetDouble(uint32_t tag, double* value) noexcept
{
    return fetch(tag, value);
}

STDMETHODIMP CcxDynamicPropertyBag::GetGuid(uint32_t tag, GUID* value) noexcept
{
    return fetch(tag, value);
}

STDMETHODIMP CcxDynamicPropertyBag::GetString(uint32_t tag, BSTR* value) noexcept
{
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    return resultOfCall([&] {
        CqvCSLock hold(m_lock);
        const CqvBStr* stored = nullptr;
        const HRESULT result = find(tag, stored);
        // The copy is made under the lock, because stored points into the bag. If it throws, the
        // caller's pointer is still null; a stored null string gives S_OK with null.
        if (result == S_OK) *value = stored->Copy();
        return result;
    });
}

STDMETHODIMP CcxDynamicPropertyBag::GetDateTime(uint32_t tag, cxSysAttrDateTime* value) noexcept
{
    if (value == nullptr) return E_POINTER;
    *value = confixcpp::kNoDateTime;
    cxSysAttrTimestampUTC timestamp{};
    // fetch takes and leaves the lock itself and fills a local copy. A missing tag or another type
    // returns here with the caller's value at kNoDateTime.
    const HRESULT result = fetch(tag, &timestamp);
    if (result != S_OK) return result;
    // Converted outside the lock: the calendar is slow and needs nothing of the bag.
    return resultOfCall([&] {
        *value = confixcpp::localDateTimeOf(timestamp);
        return S_OK;
    });
}

STDMETHODIMP CcxDynamicPropertyBag::Clone(IcxSysPropertyBag** copy) noexcept
{
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    return resultOfCall([&] {
        CQVComPtr<CcxDynamicPropertyBagObject> clone;
        const HRESULT result = CcxDynamicPropertyBagObject::CreateInstance(clone);
        if (FAILED(result)) return result;
        // If duplicating a value throws, clone releases the unfinished bag and the caller's
        // pointer stays null. Only a complete copy is detached.
        clone->copyValuesOf(*this);
        *copy = clone.Detach();
        return S_OK;
    });
}

// The values are copied in one pass under the source's lock, so the copy shows the bag at one
// moment; the new bag has no modified marks.
void CcxDynamicPropertyBag::copyValuesOf(const CcxDynamicPropertyBag& source)
{
    // Declared outside both locked scopes: after the swap it holds the old values, which are
    // destroyed once the lock is left.
    ValueMap copies;
    {
        CqvCSLock hold(source.m_lock);
        for (const auto& [tag, value] : source.m_values)
            copies.emplace_hint(copies.end(), tag, value->Duplicate());
    }
    // The source's lock has been left by now. Holding one lock at a time keeps two bags that copy
    // from each other on two threads from deadlocking.
    CqvCSLock hold(m_lock);
    m_values.swap(copies);
    m_modified.clear();
}

STDMETHODIMP CcxDynamicPropertyBag::ClearModified() noexcept
{
    CqvCSLock hold(m_lock);
    if (m_modified.empty()) return S_FALSE;
    m_modified.clear();
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::EnumModifiedTags(IcxSysEnumPropertyTag** tags) noexcept
{
    return enumerate(true, tags);
}

STDMETHODIMP CcxDynamicPropertyBag::GetTimestamp(uint32_t tag,
                                                 cxSysAttrTimestampUTC* value) noexcept
{
    return fetch(tag, value);
}

STDMETHODIMP CcxDynamicPropertyBag::SetTimestamp(uint32_t tag,
                                                 const cxSysAttrTimestampUTC& value) noexcept
{
    return resultOfCall([&] { return store(tag, cxSysAttrTimestampUTC(value)); });
}

STDMETHODIMP CcxDynamicPropertyBag::Lock() noexcept
{
    // Taken without a guard, since the hold must outlast this call. The same thread may go on
    // calling the bag because the lock is recursive.
    m_lock.Lock(Toolbin::kWaitForever);
    ++m_holds;
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::Unlock() noexcept
{
    // Taking the lock first makes m_holds readable and keeps other threads waiting while one holds
    // the bag. After two Lock calls the depth is 2 and m_holds 2; here the depth rises to 3,
    // m_holds falls to 1, and the two releases leave a depth of 1.
    CqvCSLock hold(m_lock);
    if (m_holds == 0) return E_FAIL;
    --m_holds;
    m_lock.Unlock(); // the hold Lock took; this call's own goes with the guard
    return S_OK;
}

STDMETHODIMP CcxDynamicPropertyBag::ClearModifiedTag(uint32_t tag, BOOL* anyModified) noexcept
{
    CqvCSLock hold(m_lock);
    HRESULT result = CX_E_NOT_FOUND;
    // Three answers: an absent tag is not found, a marked one gives S_OK, an unmarked one S_FALSE.
    // The optional anyModified is filled in all three cases and tells whether marks remain
    // afterwards.
    if (m_values.contains(tag)) result = m_modified.erase(tag) != 0 ? S_OK : S_FALSE;
    if (anyModified != nullptr) *anyModified = m_modified.empty() ? FALSE : TRUE;
    return result;
}

STDMETHODIMP CcxDynamicPropertyBag::MarkModified(uint32_t tag) noexcept
{
    return resultOfCall([&] {
        CqvCSLock hold(m_lock);
        if (!m_values.contains(tag)) return CX_E_NOT_FOUND;
        // Marking a tag twice changes nothing and still answers S_OK.
        m_modified.insert(tag);
        return S_OK;
    });
}

HRESULT CcxDynamicPropertyBag::CopyFrom(IcxSysPropertyBag* source) noexcept
{
    if (source == nullptr) return E_POINTER;
    return resultOfCall([&] { return copyFrom(*source); });
}

namespace {

// Fetches tags one per Next(1) into out until the list ends; a failing Next is answered.
HRESULT readTags(IcxSysEnumPropertyTag& tags, std::set<uint32_t>& out)
{
    for (;;) {
        uint32_t tag = 0;
        uint32_t fetched = 0;
        const HRESULT result = tags.Next(1, &tag, &fetched);
        // Any success code other than S_OK counts as the end of the list and is answered as S_OK.
        if (result != S_OK) return FAILED(result) ? result : S_OK;
        out.insert(tag);
    }
}

} // namespace

HRESULT CcxDynamicPropertyBag::copyFrom(IcxSysPropertyBag& source)
{
    // Every pointer to this bag, whichever interface, is this one address.
    if (&source == static_cast<IcxSysPropertyBag*>(this)) return S_OK;
    // The old values must go first, as a tag held here with another type would make its setter
    // answer a mismatch. A later failure returns with the values copied up to then. No lock is
    // held here across calls to source; Clear, the setters and the last step each take it.
    Clear();

    // Stays null for a source without IcxSysPropertyBag3. Then no marks are read, and timestamps
    // arrive as calendar times.
    CQVComPtr<IcxSysPropertyBag3> newer;
    void* face = nullptr;
    if (SUCCEEDED(source.QueryInterface(IID_IcxSysPropertyBag3, &face)) && face != nullptr)
        newer.Attach(static_cast<IcxSysPropertyBag3*>(face));
    TagSet modified;
    if (newer) {
        CQVComPtr<IcxSysEnumPropertyTag> marks;
        HRESULT result = newer->EnumModifiedTags(marks.Put());
        if (FAILED(result)) return result;
        // marks is null when the source has nothing modified and answers S_FALSE, as enumerate
        // does.
        if (marks) result = readTags(*marks.Get(), modified);
        if (FAILED(result)) return result;
    }

    CQVComPtr<IcxSysEnumPropertyTag> tags;
    HRESULT result = source.EnumTags(tags.Put());
    if (FAILED(result)) return result;
    if (result == S_OK && tags) {
        for (;;) {
            uint32_t tag = 0;
            uint32_t fetched = 0;
            result = tags->Next(1, &tag, &fetched);
            if (FAILED(result)) return result;
            if (result != S_OK) break;
            result = copyValue(source, newer.Get(), tag);
            if (FAILED(result)) return result;
        }
    }

    // A source may list a mark of a tag it no longer holds (it changed while it was read, or it
    // is a host's bag): only tags that arrived keep their mark.
    CqvCSLock hold(m_lock);
    std::erase_if(modified, [&](uint32_t tag) { return !m_values.contains(tag); });
    // The setters marked each copied tag as modified, and the swap replaces those marks with the
    // source's. With tags 1, 2, 3 copied and source marks 2 and 9, the filter drops 9 and only 2
    // stays marked.
    m_modified.swap(modified);
    return S_OK;
}

// Copies one tag's value from source, reading it with the getter of its type.
HRESULT CcxDynamicPropertyBag::copyValue(IcxSysPropertyBag& source, IcxSysPropertyBag3* newer,
                                         uint32_t tag)
{
    uint32_t type = 0;
    const HRESULT result = source.GetTagType(tag, &type);
    if (FAILED(result)) return result;
    switch (type) {
    case kTagTypeBool:
        return relay<BOOL>([&](BOOL* v) { return source.GetBool(tag, v); },
                           [&](BOOL v) { return SetBool(tag, v); });
    case kTagTypeLong:
        return relay<int32_t>([&](int32_t* v) { return source.GetLong(tag, v); },
                              [&](int32_t v) { return SetLong(tag, v); });
    case kTagTypeULong:
        return relay<uint32_t>([&](uint32_t* v) { return source.GetULong(tag, v); },
                               [&](uint32_t v) { return SetULong(tag, v); });
    case kTagTypeDouble:
        return relay<double>([&](double* v) { return source.GetDouble(tag, v); },
                             [&](double v) { return SetDouble(tag, v); });
    case kTagTypeGuid:
        return relay<GUID>([&](GUID* v) { return source.GetGuid(tag, v); },
                           [&](const GUID& v) { return SetGuid(tag, v); });
    case kTagTypeString: {
        BSTR fetched = nullptr;
        const HRESULT read = source.GetString(tag, &fetched);
        // Takes ownership before read is judged, so the fetched string is freed on every path.
        // SetString makes its own copy.
        const CqvBStr text(fetched, true);
        return FAILED(read) ? read : SetString(tag, text.Get());
    }
    case kTagTypeTimestamp:
        if (newer != nullptr)
            return relay<cxSysAttrTimestampUTC>(
                [&](cxSysAttrTimestampUTC* v) { return newer->GetTimestamp(tag, v); },
                [&](const cxSysAttrTimestampUTC& v) { return SetTimestamp(tag, v); });
        // Without the newer interface there is no GetTimestamp, so the calendar time is read and
        // turned back into a timestamp, the only form of time the bag stores.
        return relay<cxSysAttrDateTime>(
            [&](cxSysAttrDateTime* v) { return source.GetDateTime(tag, v); },
            [&](const cxSysAttrDateTime& v) {
                return SetTimestamp(tag, confixcpp::timestampOf(v));
            });
    default:
        // An unknown type code fails, which ends the whole copy instead of skipping the tag.
        return E_FAIL;
    }
}
