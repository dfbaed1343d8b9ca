/*
 * Exercises the name enumerator as a host sees it: reading, resetting, skipping, cloning and
 * releasing through the interface pointer. The fixture tests share one enumerator over three fixed
 * names and finish with a check that nothing counted is still alive. The creation tests build
 * their own enumerators, and those that check lifetime compare live-object counts with a baseline
 * taken first. Each BSTR received has to be freed by the test, since the enumerator keeps no
 * record of what it handed out.
 */
#include "confixcpp/propbag/enum_item_names.h"

#include "propbag_test_support.h"

#include <failing_allocator.h>

#include <qvkylcfe/cxenum.h>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace propbagtest {
namespace {

using Text = std::basic_string<OLECHAR>;

// The empty last name makes the tests cover a zero-length element, which must count as an element
// and not as the end.
const Text kNames[] = {OLESTR("pcie-kx16-0"), OLESTR("switchbox-1"), OLESTR("")};

CcxItemNameList nameList()
{
    CcxItemNameList names;
    for (const Text& name : kNames)
        names.push_back(qv::dsc::StringBase(name.c_str()));
    return names;
}

// A counted name enumerator over kNames, as the host receives it.
class NameEnumTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The member would otherwise outlive TearDown, and the count below would still include its
        // enumerator.
        m_names.Reset();
        EXPECT_EQ(m_lives.live(), 0) << "the last Release destroys the enumerator and its names";
    }

    // Next(count) into BSTRs that this takes over: the result and the texts.
    HRESULT next(IcxSysEnumStringList* names, uint32_t count, std::vector<Text>& out)
    {
        std::vector<BSTR> buffer(count, nullptr);
        uint32_t fetched = 0;
        const HRESULT result = names->Next(count, buffer.data(), &fetched);
        out.clear();
        for (uint32_t i = 0; i < fetched; ++i) {
            out.emplace_back(buffer[i], SysStringLen(buffer[i]));
            SysFreeString(buffer[i]);
        }
        return result;
    }

    // Declared before m_names because that member's initializer uses it; reverse destruction order
    // also keeps it alive until the pointer is gone.
    Lives m_lives;
    CQVComPtr<IcxSysEnumStringList> m_names =
        makeCounted<IcxSysEnumStringList, CcxSysEnumItemNamesSTL>(m_lives, nameList());
};

TEST_F(NameEnumTest, NextHandsOutSeparateCopiesThatTheReceiverFrees)
{
    BSTR first[3] = {};
    uint32_t fetched = 0;
    ASSERT_EQ(m_names->Next(3, first, &fetched), S_OK);
    ASSERT_EQ(fetched, 3u);
    ASSERT_EQ(m_names->Reset(), S_OK);
    BSTR second[3] = {};
    ASSERT_EQ(m_names->Next(3, second, &fetched), S_OK);
    // The first three BSTRs are still allocated during this comparison, so equal addresses could
    // only mean a shared string, not reused memory.
    for (int i = 0; i < 3; ++i) {
        // SysStringLen answers 0 for null too, so the text comparison alone would not tell a null
        // from an empty BSTR.
        ASSERT_NE(first[i], nullptr) << i << ": an empty name is an empty BSTR, not null";
        EXPECT_NE(first[i], second[i]) << i;
        EXPECT_EQ(Text(first[i], SysStringLen(first[i])), kNames[i]);
        SysFreeString(first[i]);
    }
    // Freeing the first copies changed nothing for the enumerator or the second copies.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(second[i], SysStringLen(second[i])), kNames[i]);
        SysFreeString(second[i]);
    }
    ASSERT_EQ(m_names->Reset(), S_OK);
    std::vector<Text> again;
    // Asking for four of three names copies three, then meets the end: copied is 3, not 4, hence
    // S_FALSE with all three texts delivered.
    EXPECT_EQ(next(m_names.Get(), 4, again), S_FALSE);
    EXPECT_EQ(again, std::vector<Text>(std::begin(kNames), std::end(kNames)));
}

TEST_F(NameEnumTest, ANameThatCannotBeCopiedLosesNothing)
{
    // Starting at position 1 shows that a failed Next returns to where it began; a rollback to the
    // beginning would deliver kNames[0] in the successful call.
    ASSERT_EQ(m_names->Skip(1), S_OK);
    HRESULT result = S_OK;
    BSTR got[2] = {};
    uint32_t fetched = 0;
    qvtest::forEachAllocationFailure([&] { result = m_names->Next(2, got, &fetched); },
                                     [&](bool refused) {
                                         if (refused) {
                                             EXPECT_EQ(result, E_OUTOFMEMORY);
                                             EXPECT_EQ(fetched, 0u);
                                             // If the second copy fails, the first already sits in
                                             // got[0]; Next destroys it, and destroy also clears
                                             // the pointer.
                                             EXPECT_EQ(got[0], nullptr)
                                                 << "what this call made is freed again";
                                             EXPECT_EQ(got[1], nullptr);
                                             return;
                                         }
                                         // The names the failed calls could not hand out come now.
                                         ASSERT_EQ(result, S_OK);
                                         ASSERT_EQ(fetched, 2u);
                                         EXPECT_EQ(Text(got[0], SysStringLen(got[0])), kNames[1]);
                                         EXPECT_EQ(Text(got[1], SysStringLen(got[1])), kNames[2]);
                                         SysFreeString(got[0]);
                                         SysFreeString(got[1]);
                                     });
}

TEST_F(NameEnumTest, ACloneReadsTheNamesAfterItsSourceIsReleased)
{
    ASSERT_EQ(m_names->Skip(1), S_OK);
    CQVComPtr<IcxSysEnumStringList> clone;
    ASSERT_EQ(m_names->Clone(clone.Put()), S_OK);
    // The source was made without an owner, so Clone made the source itself the clone's owner;
    // dropping this reference therefore leaves the source alive.
    m_names.Reset();
    EXPECT_EQ(m_lives.live(), 1) << "the clone holds the names' owner";
    std::vector<Text> got;
    EXPECT_EQ(next(clone.Get(), 2, got), S_OK);
    EXPECT_EQ(got, (std::vector<Text>{kNames[1], kNames[2]}));
    void* face = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IcxSysEnumPropertyTag, &face), E_NOINTERFACE);
    ASSERT_EQ(clone->QueryInterface(IID_IcxSysEnumStringList, &face), S_OK);
    EXPECT_EQ(face, clone.Get());
    // QueryInterface added a reference; unless it is given back, clone.Reset() would not be the
    // last release and the names' owner would stay alive.
    static_cast<IUnknown*>(face)->Release();
    clone.Reset();
    EXPECT_EQ(m_lives.live(), 0);
}

// Create as the adapter and the notification handler call it: the enumerator takes the list over
// and, with the names, ends at the last Release of it or of its clones.
TEST(NameEnumCreationTest, CreateTakesTheListOverUntilTheLastRelease)
{
    const long owners = liveOf<CcxSysEnumItemNamesSTL>();
    const long clones = liveOf<CcxEnumItemNamesBase>();
    CcxItemNameList names = nameList();
    // Detach leaves the single reference to be managed by hand, so that the values returned by
    // Release can be checked.
    IcxSysEnumStringList* made = CcxSysEnumItemNamesSTL::Create(std::move(names)).Detach();
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(liveOf<CcxSysEnumItemNamesSTL>(), owners + 1);
    BSTR name = nullptr;
    ASSERT_EQ(made->Next(1, &name, nullptr), S_OK);
    EXPECT_EQ(Text(name, SysStringLen(name)), kNames[0]);
    SysFreeString(name);

    IcxSysEnumStringList* clone = nullptr;
    ASSERT_EQ(made->Clone(&clone), S_OK);
    EXPECT_EQ(made->Release(), 1u) << "the clone holds the other reference";
    EXPECT_EQ(liveOf<CcxSysEnumItemNamesSTL>(), owners + 1);
    // The clone copied position 1, because one name had been read before Clone, so its first
    // element is kNames[1].
    ASSERT_EQ(clone->Next(1, &name, nullptr), S_OK);
    EXPECT_EQ(Text(name, SysStringLen(name)), kNames[1]);
    SysFreeString(name);
    // Zero is the clone's own count; destroying the clone drops its owner reference, which in turn
    // ends the enumerator holding the names.
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(liveOf<CcxSysEnumItemNamesSTL>(), owners);
    EXPECT_EQ(liveOf<CcxEnumItemNamesBase>(), clones);
}

TEST(NameEnumCreationTest, ARefusedCreationThrowsOutOfMemoryAsALongAndKeepsTheNames)
{
    CcxItemNameList names = nameList();
    long thrown = 0;
    {
        // The list is built before this scope and the results are checked after it, so the refusal
        // applies to the creation alone.
        qvtest::ScopedAllocationFailure failure(0);
        try {
            CQVComPtr<IcxSysEnumStringList> made = CcxSysEnumItemNamesSTL::Create(std::move(names));
        } catch (long result) {
            thrown = result;
        }
    }
    EXPECT_EQ(thrown, long(E_OUTOFMEMORY));
    // Create only passes an rvalue reference along; the list is moved from in the owning
    // constructor, which a refused allocation never reaches.
    EXPECT_EQ(names.size(), 3u) << "the caller still owns what was not taken over";
}

// The UTF-8 names of the expert, converted by the strict rules, each element a separate copy.
TEST(NameEnumCreationTest, Utf8NamesBecomeAnEnumeratorOfTheirWideTextsInOrder)
{
    // The third name's bytes E2 82 AC carry the bits 2, 02 and 2C, which combine as 0x2000 + 0x80
    // + 0x2C = 0x20AC, one wide character.
    const std::string names[] = {"pcie-kx16-0", "", "\xE2\x82\xAC", "\xED\xA0\x80"};
    const CQVComPtr<IcxSysEnumStringList> made = confixcpp::makeItemNameEnumerator(names);
    std::vector<Text> read;
    // The loop tests the result, not the text, so the empty second name does not stop it; at the
    // end Next answers S_FALSE and allocates nothing.
    for (BSTR name = nullptr; made->Next(1, &name, nullptr) == S_OK; name = nullptr) {
        read.emplace_back(name, SysStringLen(name));
        SysFreeString(name);
    }
    EXPECT_EQ(read, (std::vector<Text>{OLESTR("pcie-kx16-0"), Text(), Text{OLECHAR(0x20AC)},
                                       Text{OLECHAR(0xD800)}}));
}

TEST(NameEnumCreationTest, ANameThatIsNotUtf8MakesNoEnumerator)
{
    const long owners = liveOf<CcxSysEnumItemNamesSTL>();
    // The byte FF occurs nowhere in UTF-8. Placing it in the second name means one name has
    // already been converted when the exception discards the list.
    const std::string names[] = {"Slot2", "Sl\xFFot3"};
    EXPECT_THROW(confixcpp::makeItemNameEnumerator(names), std::exception);
    EXPECT_EQ(liveOf<CcxSysEnumItemNamesSTL>(), owners);
}

} // namespace
} // namespace propbagtest
