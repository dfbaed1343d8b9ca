#include "com_object.h"

#include "com_test_objects.h"

#include <failing_allocator.h>

#include <watchdog.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace comtest {
namespace {

// A fixture holding one widget with one reference, as its creator would.
class ComObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(WidgetObject::CreateInstance(&m_widget, m_lifetime), S_OK);
        // CreateInstance leaves the count at 0; this is the reference that TearDown or
        // releaseWidget drops.
        ASSERT_EQ(m_widget->AddRef(), 1u);
    }

    void TearDown() override
    {
        // Null after releaseWidget, when the test has already dropped the reference. Otherwise
        // this Release must answer 0, so a test that leaves an extra reference behind fails here.
        if (m_widget != nullptr) {
            EXPECT_EQ(m_widget->Release(), 0u);
        }
        EXPECT_EQ(m_lifetime.live(), 0);
    }

    // Drops the fixture's reference; the test then checks what that did.
    ULONG releaseWidget() { return std::exchange(m_widget, nullptr)->Release(); }

    // The widget reports its end to this object, which therefore has to outlive it.
    Lifetime m_lifetime;
    WidgetObject* m_widget = nullptr;
};

TEST_F(ComObjectTest, QueryInterfaceAnswersEveryMappedIdentifierWithItsFace)
{
    ITestDerived* derived = m_widget;
    ITestOther* other = m_widget;
    // The base interface lives inside the derived face; IUnknown is the first entry's face.
    struct Case {
        const char* name;
        const IID& iid;
        void* face;
    };
    const Case cases[] = {{"derived", kIidTestDerived, derived},
                          {"base", kIidTestBase, static_cast<ITestBase*>(derived)},
                          {"other", kIidTestOther, other},
                          {"IUnknown", IID_IUnknown, derived}};
    // The two faces are distinct subobjects, and a query must give the same answer whichever of
    // them it starts from.
    IUnknown* starts[] = {derived, other};
    for (IUnknown* start : starts) {
        for (const Case& c : cases) {
            void* out = nullptr;
            EXPECT_EQ(start->QueryInterface(c.iid, &out), S_OK) << c.name;
            EXPECT_EQ(out, c.face) << c.name;
            // The fixture holds 1 and the successful query added 1, so dropping the answer's
            // reference goes from 2 back to 1.
            EXPECT_EQ(m_widget->Release(), 1u) << c.name << ": the answer carried one reference";
        }
    }
    EXPECT_EQ(static_cast<ITestBase*>(derived)->BaseValue(), 1);
    EXPECT_EQ(derived->DerivedValue(), 2);
    EXPECT_EQ(other->OtherValue(), 3);
}

// COM clients compare IUnknown pointers to tell whether two interfaces belong to one object, so
// the address must not depend on the face that was asked.
TEST_F(ComObjectTest, EveryFaceYieldsTheSameIUnknown)
{
    void* fromDerived = nullptr;
    void* fromOther = nullptr;
    ASSERT_EQ(static_cast<ITestDerived*>(m_widget)->QueryInterface(IID_IUnknown, &fromDerived),
              S_OK);
    ASSERT_EQ(static_cast<ITestOther*>(m_widget)->QueryInterface(IID_IUnknown, &fromOther), S_OK);
    EXPECT_EQ(fromDerived, fromOther);
    static_cast<IUnknown*>(fromDerived)->Release();
    static_cast<IUnknown*>(fromOther)->Release();
}

TEST_F(ComObjectTest, UnmappedIdentifierAnswersNoInterfaceWithANullOut)
{
    // A non-null start value shows that the refused query really wrote null.
    void* out = m_widget; // whatever the caller left there
    EXPECT_EQ(m_widget->QueryInterface(kIidTestUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The answer 2 means the count was still 1 after the query.
    EXPECT_EQ(m_widget->AddRef(), 2u) << "a refused query takes no reference";
    m_widget->Release();
}

TEST_F(ComObjectTest, NullOutAnswersPointerError)
{
    EXPECT_EQ(m_widget->QueryInterface(kIidTestDerived, nullptr), E_POINTER);
    EXPECT_EQ(m_widget->AddRef(), 2u);
    m_widget->Release();
}

TEST_F(ComObjectTest, AddRefAndReleaseAnswerTheNewCount)
{
    EXPECT_EQ(m_widget->AddRef(), 2u);
    // Both faces work on the one count in the object's root, so calls through either continue the
    // same sequence: 2, 3, 2, 1.
    EXPECT_EQ(static_cast<ITestOther*>(m_widget)->AddRef(), 3u);
    EXPECT_EQ(static_cast<ITestDerived*>(m_widget)->Release(), 2u);
    EXPECT_EQ(m_widget->Release(), 1u);
    EXPECT_EQ(m_lifetime.destroyed, 0);
}

TEST_F(ComObjectTest, LastReleaseDestroysTheObjectOnce)
{
    m_widget->AddRef();
    // The count goes from 2 to 1, so nothing may be destroyed yet.
    EXPECT_EQ(static_cast<ITestOther*>(m_widget)->Release(), 1u);
    EXPECT_EQ(m_lifetime.destroyed, 0);
    EXPECT_EQ(releaseWidget(), 0u);
    EXPECT_EQ(m_lifetime.finalReleases, 1);
    EXPECT_EQ(m_lifetime.destroyed, 1);
}

TEST(ComObject, ReferencesTakenAndDroppedDuringTheFinalReleaseDoNotDestroyTwice)
{
    Lifetime lifetime;
    WidgetObject* widget = nullptr;
    ASSERT_EQ(
        WidgetObject::CreateInstance(&widget, lifetime, Behaviour{.touchDuringFinalRelease = true}),
        S_OK);
    widget->AddRef();
    // Release answers the count it read before the tear-down began, so the result is 0 even though
    // the count is set to 1 while FinalRelease runs.
    EXPECT_EQ(widget->Release(), 0u);
    EXPECT_EQ(lifetime.finalReleases, 1);
    EXPECT_EQ(lifetime.destroyed, 1);
}

TEST(ComObject, AClassMayRunTheTearDownAfterTheLastReleaseLater)
{
    Lifetime lifetime;
    WidgetObject* widget = nullptr;
    ASSERT_EQ(WidgetObject::CreateInstance(&widget, lifetime, Behaviour{.destroyElsewhere = true}),
              S_OK);
    widget->AddRef();
    // The answer is 0 although the object still exists: DestroyElsewhere returned true, so Release
    // left the tear-down to whoever calls the stored function.
    EXPECT_EQ(widget->Release(), 0u);
    EXPECT_EQ(lifetime.finalReleases, 0);
    EXPECT_EQ(lifetime.destroyed, 0);
    ASSERT_NE(lifetime.pendingDestroy, nullptr);
    // Until its tear-down runs the object is whole, its count held at 1.
    EXPECT_EQ(static_cast<ITestBase*>(widget)->BaseValue(), 1);
    holdBriefly(static_cast<ITestOther*>(widget));
    EXPECT_EQ(lifetime.destroyed, 0);
    // Runs the postponed tear-down on this thread, FinalRelease first and then the delete. The
    // widget pointer is dangling from here on.
    lifetime.pendingDestroy(lifetime.pendingObject);
    EXPECT_EQ(lifetime.finalReleases, 1);
    EXPECT_EQ(lifetime.destroyed, 1);
}

TEST(ComObject, CreateInstanceMakesAnObjectWithoutReferences)
{
    Lifetime lifetime;
    WidgetObject* widget = nullptr;
    ASSERT_EQ(WidgetObject::CreateInstance(&widget, lifetime), S_OK);
    ASSERT_NE(widget, nullptr);
    // The answer 1 shows that the new object started at 0.
    EXPECT_EQ(widget->AddRef(), 1u);
    EXPECT_EQ(widget->Release(), 0u);
    EXPECT_EQ(lifetime.live(), 0);
}

TEST(ComObject, LiveCountFollowsTheObjectsOfItsClass)
{
    Lifetime lifetime;
    // The live count is shared by all widgets of this class, so the test compares with a starting
    // value instead of assuming 0.
    const long before = WidgetObject::LiveCount();
    WidgetObject* first = nullptr;
    WidgetObject* second = nullptr;
    ASSERT_EQ(WidgetObject::CreateInstance(&first, lifetime), S_OK);
    ASSERT_EQ(WidgetObject::CreateInstance(&second, lifetime), S_OK);
    EXPECT_EQ(WidgetObject::LiveCount(), before + 2);
    WidgetObject* refused = nullptr;
    // The widget's constructor throws before the body of CQVComObject's constructor adds to the
    // count, and the destructor that would subtract does not run either.
    EXPECT_EQ(
        WidgetObject::CreateInstance(&refused, lifetime, Behaviour{.throwOnConstruction = true}),
        E_FAIL);
    EXPECT_EQ(WidgetObject::LiveCount(), before + 2) << "an object never made is not counted";
    first->AddRef();
    second->AddRef();
    second->AddRef();
    EXPECT_EQ(first->Release(), 0u);
    // Two references were taken on the second widget, so this first Release leaves it alive and
    // still counted.
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(WidgetObject::LiveCount(), before + 1);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(WidgetObject::LiveCount(), before);
}

TEST(ComObject, CreateInstanceWithANullOutMakesNothing)
{
    Lifetime lifetime;
    EXPECT_EQ(WidgetObject::CreateInstance(static_cast<WidgetObject**>(nullptr), lifetime),
              E_POINTER);
    // The null check comes before the allocation, so no widget was constructed and then lost.
    EXPECT_EQ(lifetime.constructed, 0);
}

TEST(ComObject, CreateInstanceAnswersOutOfMemoryWhereverAllocationFails)
{
    // The object itself, then its name inside the constructor.
    Lifetime lifetime;
    WidgetObject* widget = nullptr;
    // A refused allocation of the object makes the nothrow new return null, while one inside the
    // constructor throws std::bad_alloc. CreateInstance turns both into E_OUTOFMEMORY.
    const long runs = qvtest::forEachAllocationFailure(
        [&] {
            const HRESULT result = WidgetObject::CreateInstance(&widget, lifetime);
            EXPECT_TRUE(result == S_OK || result == E_OUTOFMEMORY) << result;
            EXPECT_EQ(result == S_OK, widget != nullptr);
        },
        [&](bool refused) {
            EXPECT_EQ(widget == nullptr, refused);
            if (widget != nullptr) {
                // A new object has no reference, so it takes one AddRef and one Release to destroy
                // it.
                widget->AddRef();
                widget->Release();
            }
            EXPECT_EQ(lifetime.live(), 0);
        });
    // At least one round for each of the two allocations, and one in which nothing fails.
    EXPECT_GE(runs, 3);
}

TEST(ComObject, ConstructorFailureAnswersFailAndLeavesNothing)
{
    Lifetime lifetime;
    WidgetObject* widget = nullptr;
    EXPECT_EQ(
        WidgetObject::CreateInstance(&widget, lifetime, Behaviour{.throwOnConstruction = true}),
        E_FAIL);
    // The throw happens before the new pointer is assigned, so out keeps the null that
    // CreateInstance stored first.
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(lifetime.constructed, 0);
}

TEST(ComObject, CreateInstanceIntoAnOwnerTakesTheFirstReference)
{
    Lifetime lifetime;
    {
        CQVComPtr<WidgetObject> widget;
        ASSERT_EQ(WidgetObject::CreateInstance(widget, lifetime), S_OK);
        ASSERT_TRUE(widget);
        // The answer 2 shows that the owner holds exactly one reference.
        EXPECT_EQ(widget->AddRef(), 2u);
        widget->Release();
    }
    EXPECT_EQ(lifetime.destroyed, 1);

    // The owner overload wraps the null pointer of the failed creation, which takes no reference
    // and leaves the owner empty.
    qvtest::ScopedAllocationFailure noMemory(0);
    CQVComPtr<WidgetObject> widget;
    EXPECT_EQ(WidgetObject::CreateInstance(widget, lifetime), E_OUTOFMEMORY);
    EXPECT_FALSE(widget);
}

TEST_F(ComObjectTest, ReferencesChangeConsistentlyAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            IUnknown* face = t % 2 == 0
                                 ? static_cast<IUnknown*>(static_cast<ITestOther*>(m_widget))
                                 : static_cast<IUnknown*>(static_cast<ITestDerived*>(m_widget));
            for (int round = 0; round < kRounds; ++round) {
                face->AddRef();
                void* base = nullptr;
                if (face->QueryInterface(kIidTestBase, &base) == S_OK)
                    static_cast<IUnknown*>(base)->Release();
                face->Release();
            }
        });
    }
    qvtest::joinWithin(threads, "the threads taking and dropping references");
    EXPECT_EQ(m_lifetime.destroyed, 0);
    EXPECT_EQ(m_widget->AddRef(), 2u);
    m_widget->Release();
}

TEST(ComObject, ConcurrentLastReleasesDestroyTheObjectExactlyOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        Lifetime lifetime;
        WidgetObject* widget = nullptr;
        ASSERT_EQ(WidgetObject::CreateInstance(&widget, lifetime), S_OK);
        for (int t = 0; t < kThreads; ++t)
            widget->AddRef();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([widget] { widget->Release(); });
        qvtest::joinWithin(threads, "the last Releases");
        ASSERT_EQ(lifetime.destroyed, 1);
        ASSERT_EQ(lifetime.finalReleases, 1);
    }
}

} // namespace
} // namespace comtest
