// What the tests of bags and enumerators share: a count of live objects, kept by a test-side
// class derived from the one under test, so that a test sees when the last Release destroyed an
// object (and, for an enumerator that owns its collection, the collection with it).
#pragma once

#include "confixcpp/com_object.h"
#include "confixcpp/com_ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace propbagtest {

struct Lives {
    int made = 0;
    int gone = 0;
    int live() const { return made - gone; }
};

template <typename Base> class Counted : public Base {
public:
    template <typename... Args>
    explicit Counted(Lives& lives, Args&&... args)
        : Base(std::forward<Args>(args)...), m_lives(lives)
    {
        ++m_lives.made;
    }
    ~Counted() { ++m_lives.gone; }

private:
    Lives& m_lives;
};

// A new counted object of class Base made with args, as interface I with one reference.
template <typename I, typename Base, typename... Args>
CQVComPtr<I> makeCounted(Lives& lives, Args&&... args)
{
    CQVComObject<Counted<Base>>* made = nullptr;
    EXPECT_EQ(
        CQVComObject<Counted<Base>>::CreateInstance(&made, lives, std::forward<Args>(args)...),
        S_OK);
    return CQVComPtr<I>(made);
}

// How many objects of class T exist: made as CQVComObject<T> and not yet destroyed. Unlike Lives,
// this sees the objects the code under test makes itself (clones, enumerators a bag hands out).
template <typename T> long liveOf()
{
    return CQVComObject<T>::LiveCount();
}

// The count of references the object holds, seen by taking one and dropping it.
inline ULONG referencesOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

} // namespace propbagtest
