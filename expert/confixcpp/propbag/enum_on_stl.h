// The generic enumerator over a collection that was built for it: IQVEnumOnSTLImpl holds the
// position and answers the four enumerator operations, CQVComEnumOnSTL adds the object root and
// the interface map, so that CQVComObject<CQVComEnumOnSTL<...>> is a whole enumerator object.
//
// The collection is never changed while enumerators walk it. An enumerator either owns its
// collection (a class derived from CQVComEnumOwningSTL, made with no owner) or holds a reference
// to the object that does (a clone), so the collection lives as long as the last enumerator over
// it.
//
// Copy says how an element is handed out:
//     static HRESULT copy(Element* to, const Collection::value_type& from) noexcept;
//     static void destroy(Element* element) noexcept;   // undoes a successful copy
// A failing copy leaves *to cleared and answers its result (E_OUTOFMEMORY).
#pragma once

#include "confixcpp/com_object.h"
#include "confixcpp/com_object_root.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/interface_map.h"
#include "confixcpp/thrown_result.h"

#include <qvkylcfe/cxbase.h>

#include <cstdint>
#include <utility>

template <typename Interface, const IID* Iid, typename Element, typename Copy, typename Collection,
          typename ThreadModel>
class CQVComEnumOnSTL;

template <typename Interface, const IID* Iid, typename Element, typename Copy, typename Collection,
          typename ThreadModel>
class IQVEnumOnSTLImpl : public Interface {
public:
    using EnumInterface = Interface;
    using CollectionType = Collection;

    // Copies up to count elements from the position on and moves past them. fetched, which may
    // be null only when count is 1, receives how many were copied. S_OK when count elements were
    // copied, S_FALSE when the collection ended first. When a copy fails, the elements this call
    // made are destroyed, none is reported and the position is where the call found it, so that
    // nothing is lost to the caller.
    STDMETHODIMP Next(uint32_t count, Element* elements, uint32_t* fetched) noexcept override
    {
        if (fetched != nullptr) *fetched = 0;
        if (elements == nullptr) return E_POINTER;
        if (count != 1 && fetched == nullptr) return E_POINTER;
        const auto start = m_position;
        uint32_t copied = 0;
        for (; copied < count && m_position != m_collection->end(); ++copied, ++m_position) {
            const HRESULT result = Copy::copy(&elements[copied], *m_position);
            if (FAILED(result)) {
                for (uint32_t made = 0; made < copied; ++made)
                    Copy::destroy(&elements[made]);
                m_position = start;
                return result;
            }
        }
        if (fetched != nullptr) *fetched = copied;
        return copied == count ? S_OK : S_FALSE;
    }

    // S_OK when count elements were passed over (the position may then be at the end), S_FALSE
    // when the end came first.
    STDMETHODIMP Skip(uint32_t count) noexcept override
    {
        for (; count != 0 && m_position != m_collection->end(); --count)
            ++m_position;
        return count == 0 ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() noexcept override
    {
        m_position = m_collection->begin();
        return S_OK;
    }

    // A new enumerator over the same collection at the same position, moving on its own. It keeps
    // the collection alive through a reference to the collection's owner.
    STDMETHODIMP Clone(Interface** copy) noexcept override
    {
        if (copy == nullptr) return E_POINTER;
        *copy = nullptr;
        using Plain =
            CQVComObject<CQVComEnumOnSTL<Interface, Iid, Element, Copy, Collection, ThreadModel>>;
        CQVComPtr<Plain> clone;
        const HRESULT result = Plain::CreateInstance(clone);
        if (FAILED(result)) return result;
        IUnknown* owner = m_owner ? m_owner.Get() : static_cast<Interface*>(this);
        IQVEnumOnSTLImpl& impl = *clone.Get();
        impl.Init(owner, *m_collection);
        impl.m_position = m_position;
        void* face = nullptr;
        const HRESULT answered = clone->QueryInterface(*Iid, &face);
        *copy = static_cast<Interface*>(face);
        return answered;
    }

protected:
    IQVEnumOnSTLImpl() = default;
    ~IQVEnumOnSTLImpl() = default;

    // Walks collection from its first element; owner, when given, is held for as long as this
    // enumerator lives.
    void Init(IUnknown* owner, const Collection& collection) noexcept
    {
        m_owner = CQVComPtr<IUnknown>(owner);
        m_collection = &collection;
        m_position = collection.begin();
    }

private:
    CQVComPtr<IUnknown> m_owner;
    const Collection* m_collection = nullptr;
    typename Collection::const_iterator m_position{};
};

template <typename Interface, const IID* Iid, typename Element, typename Copy, typename Collection,
          typename ThreadModel>
class CQVComEnumOnSTL
    : public IQVEnumOnSTLImpl<Interface, Iid, Element, Copy, Collection, ThreadModel>,
      public virtual CQVComObjectRootEx<ThreadModel> {
public:
    using InterfaceMap = CQVComInterfaceMap<CQVComInterfaceId<Iid, Interface>>;

protected:
    CQVComEnumOnSTL() = default;
    ~CQVComEnumOnSTL() = default;
};

// Makes an enumerator of class Owning (derived from CQVComEnumOnSTL, holding its collection) from
// args and answers its interface with one reference. A failed creation throws its result through
// throwResult, which the caller's operation answers.
template <typename Owning, typename... Args>
CQVComPtr<typename Owning::EnumInterface> createEnumerator(Args&&... args)
{
    CQVComObject<Owning>* made = nullptr;
    const HRESULT result = CQVComObject<Owning>::CreateInstance(&made, std::forward<Args>(args)...);
    if (FAILED(result)) confixcpp::throwResult(result);
    return CQVComPtr<typename Owning::EnumInterface>(made);
}

// The enumerator that owns the snapshot it walks: Derived (the class that is instantiated, which
// inherits the constructor) over the CQVComEnumOnSTL instance Base. Its clones hold a reference
// to it.
template <typename Derived, typename Base> class CQVComEnumOwningSTL : public Base {
public:
    using Collection = typename Base::CollectionType;

    // Answers a new enumerator over collection, which it takes over, with one reference; a failed
    // creation throws its result through throwResult and leaves collection with the caller.
    static CQVComPtr<typename Base::EnumInterface> Create(Collection&& collection)
    {
        return createEnumerator<Derived>(std::move(collection));
    }

protected:
    explicit CQVComEnumOwningSTL(Collection&& collection) noexcept
        : m_collection(std::move(collection))
    {
        this->Init(nullptr, m_collection);
    }
    ~CQVComEnumOwningSTL() = default;

private:
    Collection m_collection;
};
