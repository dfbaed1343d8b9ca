/*
 * Checks CQVComPtr by watching one widget's reference count while smart pointers share, adopt,
 * move, convert and hand out its interfaces. The fixture keeps one reference throughout, so the
 * widget outlives each test body. Each test must balance the references it takes, because the
 * tear-down expects its own Release to be the last.
 */
#include "com_ptr.h"

#include "com_test_objects.h"

#include <gtest/gtest.h>

#include <utility>

namespace comtest {
namespace {

// Holds one widget with one reference of its own; count() tells the references others hold.
class ComPtrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(WidgetObject::CreateInstance(&m_widget, m_lifetime), S_OK);
        // CreateInstance leaves the count at zero; this makes the fixture's own reference.
        m_widget->AddRef();
    }

    void TearDown() override
    {
        EXPECT_EQ(m_widget->Release(), 0u);
        EXPECT_EQ(m_lifetime.live(), 0);
    }

    ULONG count() const
    {
        // Release returns what remains, the fixture's reference included: with one pointer
        // sharing, 2 goes to 3 and back to 2, and 1 is reported.
        m_widget->AddRef();
        return m_widget->Release() - 1;
    }

    Lifetime m_lifetime;
    WidgetObject* m_widget = nullptr;
};

TEST_F(ComPtrTest, SharingTakesAReferenceAndTheEndDropsIt)
{
    {
        CQVComPtr<ITestOther> other(m_widget);
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(other->OtherValue(), 3);
    }
    EXPECT_EQ(count(), 0u);
}

TEST_F(ComPtrTest, AdoptAndAttachTakeOverAReferenceAndDetachGivesItBack)
{
    // Adopt adds no reference, so without this one it would take over the fixture's.
    m_widget->AddRef();
    auto adopted = CQVComPtr<WidgetObject>::Adopt(m_widget);
    EXPECT_EQ(count(), 1u);
    WidgetObject* raw = adopted.Detach();
    EXPECT_FALSE(adopted);
    EXPECT_EQ(count(), 1u);
    CQVComPtr<WidgetObject> attached;
    attached.Attach(raw);
    EXPECT_EQ(count(), 1u);
    attached.Reset();
    EXPECT_EQ(count(), 0u);
}

TEST_F(ComPtrTest, CopiesShareAndMovesTransfer)
{
    CQVComPtr<WidgetObject> first(m_widget);
    CQVComPtr<WidgetObject> copy = first;
    EXPECT_EQ(count(), 2u);
    CQVComPtr<WidgetObject> moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(count(), 2u);
    CQVComPtr<ITestDerived> converted = std::move(moved);
    EXPECT_EQ(count(), 2u);
    CQVComPtr<ITestDerived> shared = copy;
    EXPECT_EQ(count(), 3u);
    shared = converted; // assigning a pointer to the same object keeps the count
    EXPECT_EQ(count(), 3u);
    shared = nullptr;
    copy = nullptr;
    EXPECT_EQ(count(), 1u);
}

TEST_F(ComPtrTest, PutDropsTheHeldReferenceBeforeTheOutParameterFillsIt)
{
    // The cast picks one IUnknown base; converting the widget directly would be ambiguous.
    CQVComPtr<IUnknown> unknown(static_cast<ITestOther*>(m_widget));
    EXPECT_EQ(count(), 1u);
    // Put releases first, 1 to 0, and the query adds one; otherwise the count would end at 2.
    ASSERT_EQ(m_widget->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Put())),
              S_OK);
    EXPECT_EQ(count(), 1u);
}

TEST_F(ComPtrTest, AsQueriesTheOtherInterface)
{
    CQVComPtr<ITestDerived> derived(m_widget);
    CQVComPtr<ITestOther> other;
    ASSERT_EQ(derived.As(other), S_OK);
    EXPECT_EQ(other.Get(), static_cast<ITestOther*>(m_widget));
    EXPECT_EQ(count(), 2u);

    CQVComPtr<ITestDerived> empty;
    // The failing call also empties its target, so the earlier query's reference goes: 2 becomes
    // 1.
    EXPECT_EQ(empty.As(other), E_POINTER);
    EXPECT_FALSE(other);
    EXPECT_EQ(count(), 1u);
}

TEST_F(ComPtrTest, CopyToHandsOutAReferenceOfItsOwn)
{
    CQVComPtr<ITestOther> other(m_widget);
    EXPECT_EQ(other.CopyTo(nullptr), E_POINTER);
    ITestOther* out = nullptr;
    ASSERT_EQ(other.CopyTo(&out), S_OK);
    EXPECT_EQ(out, static_cast<ITestOther*>(m_widget));
    EXPECT_EQ(count(), 2u);
    out->Release();

    CQVComPtr<ITestOther> empty;
    // Borrowed without a reference, so that the null below proves CopyTo wrote it.
    out = other.Get();
    EXPECT_EQ(empty.CopyTo(&out), S_OK);
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace comtest
