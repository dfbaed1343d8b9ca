// Interfaces and an object class used by the tests of the COM object machinery.
#pragma once

#include "com_object.h"
#include "com_thread_model.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxidentifiers.h>

#include <stdexcept>
#include <string>

namespace comtest {

struct ITestBase : public IUnknown {
    STDMETHOD_(int, BaseValue)() PURE;
};

struct ITestDerived : public ITestBase {
    STDMETHOD_(int, DerivedValue)() PURE;
};

struct ITestOther : public IUnknown {
    STDMETHOD_(int, OtherValue)() PURE;
};

inline constexpr IID kIidTestBase = {
    0x6B0D3E21, 0x5C4A, 0x4E7F, {0x9A, 0x10, 0x3D, 0x2B, 0x77, 0xC1, 0x08, 0xE4}};
inline constexpr IID kIidTestDerived = {
    0x1F9A6C52, 0x2E83, 0x4B10, {0x8C, 0x45, 0xB2, 0x6E, 0x90, 0x1D, 0xF3, 0x7A}};
inline constexpr IID kIidTestOther = {
    0xD4E7112B, 0x7A06, 0x4C39, {0xB1, 0x8F, 0x52, 0xE0, 0x4C, 0x9B, 0x6D, 0x13}};
// Answered by nothing.
inline constexpr IID kIidTestUnknown = {
    0x8830F6A9, 0xC4D2, 0x45E1, {0xA7, 0x3C, 0x0E, 0x61, 0xD8, 0x25, 0xB9, 0x40}};

} // namespace comtest

template <> struct cxInterfaceId<comtest::ITestBase> {
    static constexpr const IID& value = comtest::kIidTestBase;
};
template <> struct cxInterfaceId<comtest::ITestDerived> {
    static constexpr const IID& value = comtest::kIidTestDerived;
};
template <> struct cxInterfaceId<comtest::ITestOther> {
    static constexpr const IID& value = comtest::kIidTestOther;
};

namespace comtest {

// Takes a reference and drops it again, as code that is handed an object for a moment does. Kept
// out of line, like such code in another component, so that the compiler does not follow the
// nested Release into the destruction it cannot see is prevented.
[[gnu::noinline]] inline void holdBriefly(IUnknown* object)
{
    object->AddRef();
    object->Release();
}

// What the tests observe of the objects' lives; every object reports into the one it is given.
struct Lifetime {
    int constructed = 0;
    int destroyed = 0;
    int finalReleases = 0;
    // The tear-down a widget that destroys elsewhere left to the test, and its object.
    CQVComObjectRootBase::Destroyer pendingDestroy = nullptr;
    void* pendingObject = nullptr;
    int live() const { return constructed - destroyed; }
};

// How a test object behaves beyond counting its life.
struct Behaviour {
    bool throwOnConstruction = false;
    // During FinalRelease, take and drop a reference through a face, as code that hands the
    // object to something that briefly holds it would.
    bool touchDuringFinalRelease = false;
    // Leave the tear-down after the last Release to the test (Lifetime::pendingDestroy).
    bool destroyElsewhere = false;
};

class Widget : public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS>,
               public ITestDerived,
               public ITestOther {
public:
    // ITestOther is mapped through its explicit identifier, the others through cxIidOf.
    using InterfaceMap =
        CQVComInterfaceMap<CQVComInterface<ITestDerived>, CQVComInterface<ITestBase>,
                           CQVComInterfaceId<&kIidTestOther, ITestOther>>;

    explicit Widget(Lifetime& lifetime, Behaviour behaviour = {})
        : m_lifetime(lifetime), m_behaviour(behaviour),
          m_name("a widget with a name long enough to need the free store")
    {
        if (m_behaviour.throwOnConstruction) throw std::runtime_error("refused");
        ++m_lifetime.constructed;
    }

    ~Widget() { ++m_lifetime.destroyed; }

    void FinalRelease() noexcept
    {
        ++m_lifetime.finalReleases;
        if (m_behaviour.touchDuringFinalRelease) holdBriefly(static_cast<ITestOther*>(this));
    }

    bool DestroyElsewhere(Destroyer destroy, void* object) noexcept
    {
        if (!m_behaviour.destroyElsewhere) return false;
        m_lifetime.pendingDestroy = destroy;
        m_lifetime.pendingObject = object;
        return true;
    }

    STDMETHODIMP_(int) BaseValue() override { return 1; }
    STDMETHODIMP_(int) DerivedValue() override { return 2; }
    STDMETHODIMP_(int) OtherValue() override { return 3; }

private:
    Lifetime& m_lifetime;
    Behaviour m_behaviour;
    std::string m_name;
};

using WidgetObject = CQVComObject<Widget>;

} // namespace comtest
