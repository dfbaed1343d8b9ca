// The root of every COM-style object class: the reference count and the hooks CQVComObject uses.
//
// A class T derives (virtually, so that templates sharing it meet in one root) from
// CQVComObjectRootEx<ThreadModel> and from its interfaces, declares its interface map as
// T::InterfaceMap (interface_map.h) and is instantiated as CQVComObject<T> (com_object.h).
#pragma once

#include <qvkylcfe/cxbase.h>

class CQVComObjectRootBase {
public:
    // A counted object is never copied: the copy would share nothing but claim the references.
    CQVComObjectRootBase(const CQVComObjectRootBase&) = delete;
    CQVComObjectRootBase& operator=(const CQVComObjectRootBase&) = delete;

    // Runs when the last reference is dropped, before the destructor, while the object is still
    // whole (its QueryInterface, AddRef and Release work). A class that must tear down what may
    // call back into it declares its own FinalRelease, which hides this one; it must not throw.
    void FinalRelease() noexcept {}

    // How the object's tear-down (FinalRelease, then the destructor) is run once the last
    // reference is dropped. destroy(object) runs it. This one answers false, and the tear-down
    // runs at once on the releasing thread. A class whose tear-down must not run on some thread
    // declares its own, which hides this one: it answers true after arranging for destroy(object)
    // to run elsewhere. It must not throw.
    using Destroyer = void (*)(void* object) noexcept;
    bool DestroyElsewhere(Destroyer, void*) noexcept { return false; }

protected:
    CQVComObjectRootBase() = default;
    ~CQVComObjectRootBase() = default;
};

template <typename ThreadModel> class CQVComObjectRootEx : public CQVComObjectRootBase {
public:
    using ThreadModelType = ThreadModel;

protected:
    CQVComObjectRootEx() = default;
    ~CQVComObjectRootEx() = default;

    // Both answer the new count.
    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(m_count); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(m_count); }

    // Called once the count reached 0 and before the object is torn down: with the count at 1, an
    // AddRef and Release pair during the tear-down brings it back to 1, not to 0, and so cannot
    // start a second destruction.
    void InternalHoldForDestruction() noexcept { ThreadModel::Store(m_count, 1); }

private:
    typename ThreadModel::Count m_count{0}; // a new object has no reference; its creator takes one
};
