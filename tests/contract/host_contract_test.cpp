// The contract as a configuration host sees it: this program includes the public headers and
// nothing of the expert. It implements the three host objects and checks that every operation
// sits in the slot that a binary built against the headers calls.
#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The slot of a virtual operation, read from its member pointer. Both builds use the Itanium C++
// ABI (g++ on Linux and MinGW-w64), where such a pointer holds 1 + the slot's byte offset in the
// table of virtual operations, and 0 as the adjustment for a single chain of bases.
template <typename Member> std::ptrdiff_t slotOf(Member member)
{
    // The copy below reads a member pointer as two machine words. On an ABI that gives it another
    // size the build stops here, before any slot is computed from the wrong bytes.
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
    std::ptrdiff_t representation[2];
    // The language has no cast from a member pointer to integers, so its bytes are copied out.
    std::memcpy(representation, &member, sizeof representation);
    // Slot offsets are multiples of the pointer size, so 1 + offset is odd, while the even value
    // found for a plain function is its address.
    const bool isVirtual = (representation[0] & 1) != 0;
    // No row expects -1, so an operation that is not virtual, or is reached through an adjusted
    // object pointer, fails its comparison and cannot pass for a slot.
    if (!isVirtual || representation[1] != 0) return -1;
    // With 8-byte pointers, slot 3 lies at offset 24 and is held as 25, and (25 - 1) / 8 gives 3
    // back. With 4-byte pointers the same slot is held as 13, and 12 / 4 gives 3 again.
    return (representation[0] - 1) / std::ptrdiff_t(sizeof(void*));
}

// One row of a slot table: the name printed on a mismatch, the slot read from the headers as
// compiled here, and the slot the contract fixes.
struct SlotCase {
    const char* operation;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
};

// Builds a row from one spelling of the names, so the printed text cannot drift from the operation
// measured: (IcxSysExpert, Initialize, 7) becomes "IcxSysExpert::Initialize",
// slotOf(&IcxSysExpert::Initialize), 7. An operation with overloads cannot be used here, since its
// address would be ambiguous.
#define QVKYL_SLOT(Interface, Operation, expected)                                                 \
    SlotCase                                                                                       \
    {                                                                                              \
#Interface "::" #Operation, slotOf(&Interface::Operation), expected                        \
    }

// Compares with EXPECT and not ASSERT, so one run reports every row that moved. The whole pattern
// helps to tell a shifted table from a single swapped operation.
void expectSlots(const SlotCase* begin, const SlotCase* end)
{
    for (const SlotCase* c = begin; c != end; ++c)
        EXPECT_EQ(c->slot, c->expected) << c->operation;
}

// IUnknown takes slots 0 to 2, so an interface's own operations begin at 3. IcxSysExpert continues
// the table of IcxSysExpertInfo: GetClassId is still at 3 when asked through it, and Initialize
// follows GetId at 7. The plug-and-play, diagnostic and firmware faces each start again at 3.
TEST(ContractSlots, ExpertFaces)
{
    const SlotCase cases[] = {
        QVKYL_SLOT(IcxSysExpertInfo, GetClassId, 3),
        QVKYL_SLOT(IcxSysExpertInfo, GetDisplayName, 4),
        QVKYL_SLOT(IcxSysExpertInfo, GetVersion, 5),
        QVKYL_SLOT(IcxSysExpertInfo, GetId, 6),
        QVKYL_SLOT(IcxSysExpert, GetClassId, 3),
        QVKYL_SLOT(IcxSysExpert, Initialize, 7),
        QVKYL_SLOT(IcxSysExpert, Shutdown, 8),
        QVKYL_SLOT(IcxSysExpert, GetAllItemPropertyBags, 9),
        QVKYL_SLOT(IcxSysExpert, EnumItemNames, 10),
        QVKYL_SLOT(IcxSysExpert, GetItemPropertyBag, 11),
        QVKYL_SLOT(IcxSysExpert, GetItemAttributes, 12),
        QVKYL_SLOT(IcxSysExpertPlugPlay, SetNotificationSink, 3),
        QVKYL_SLOT(IcxSysExpertDiagnostic, StartDiagnostic, 3),
        QVKYL_SLOT(IcxSysExpertDiagnostic, RunDiagnostic, 4),
        QVKYL_SLOT(IcxSysExpertDiagnostic, GetDiagnosticReport, 5),
        QVKYL_SLOT(IcxSysExpertFirmware, BeginFirmwareUpdate, 3),
        QVKYL_SLOT(IcxSysExpertFirmware, UpdateFirmware, 4),
        QVKYL_SLOT(IcxSysExpertFirmware, UpdateFirmware2, 5),
        QVKYL_SLOT(IcxSysExpertFirmware, FirmwareCommand, 6),
        QVKYL_SLOT(IcxSysExpertFirmware, GetFirmwareUpdateStatus, 7),
    };
    expectSlots(std::begin(cases), std::end(cases));
}

// The rows cover slots 3 to 30 without a gap, so an operation inserted, removed or reordered among
// them changes at least one row. One appended behind MarkModified changes none, which is how a
// later version can extend the table.
TEST(ContractSlots, PropertyBagVersionsExtendOneSlotOrder)
{
    // Asked through the newest version, every operation keeps the slot its version gave it.
    const SlotCase cases[] = {
        QVKYL_SLOT(IcxSysPropertyBag4, EnumTags, 3),
        QVKYL_SLOT(IcxSysPropertyBag4, HasTag, 4),
        QVKYL_SLOT(IcxSysPropertyBag4, GetTagType, 5),
        QVKYL_SLOT(IcxSysPropertyBag4, RemoveTag, 6),
        QVKYL_SLOT(IcxSysPropertyBag4, Clear, 7),
        QVKYL_SLOT(IcxSysPropertyBag4, SetBool, 8),
        QVKYL_SLOT(IcxSysPropertyBag4, SetLong, 9),
        QVKYL_SLOT(IcxSysPropertyBag4, SetULong, 10),
        QVKYL_SLOT(IcxSysPropertyBag4, SetDouble, 11),
        QVKYL_SLOT(IcxSysPropertyBag4, SetGuid, 12),
        QVKYL_SLOT(IcxSysPropertyBag4, SetString, 13),
        QVKYL_SLOT(IcxSysPropertyBag4, SetDateTime, 14),
        QVKYL_SLOT(IcxSysPropertyBag4, GetBool, 15),
        QVKYL_SLOT(IcxSysPropertyBag4, GetLong, 16),
        QVKYL_SLOT(IcxSysPropertyBag4, GetULong, 17),
        QVKYL_SLOT(IcxSysPropertyBag4, GetDouble, 18),
        QVKYL_SLOT(IcxSysPropertyBag4, GetGuid, 19),
        QVKYL_SLOT(IcxSysPropertyBag4, GetString, 20),
        QVKYL_SLOT(IcxSysPropertyBag4, GetDateTime, 21),
        QVKYL_SLOT(IcxSysPropertyBag4, Clone, 22),
        QVKYL_SLOT(IcxSysPropertyBag4, ClearModified, 23),
        QVKYL_SLOT(IcxSysPropertyBag4, EnumModifiedTags, 24),
        QVKYL_SLOT(IcxSysPropertyBag4, GetTimestamp, 25),
        QVKYL_SLOT(IcxSysPropertyBag4, SetTimestamp, 26),
        QVKYL_SLOT(IcxSysPropertyBag4, Lock, 27),
        QVKYL_SLOT(IcxSysPropertyBag4, Unlock, 28),
        QVKYL_SLOT(IcxSysPropertyBag4, ClearModifiedTag, 29),
        QVKYL_SLOT(IcxSysPropertyBag4, MarkModified, 30),
    };
    expectSlots(std::begin(cases), std::end(cases));
    // Where each version ends.
    static_assert(std::is_same_v<decltype(&IcxSysPropertyBag4::GetDateTime),
                                 HRESULT (STDMETHODCALLTYPE IcxSysPropertyBag::*)(
                                     uint32_t, cxSysAttrDateTime*)>);
    // The type of &Derived::Operation names the class that declares the operation, not the one it
    // is asked through. This pins ClearModified to the second version even if a move to another
    // class of the chain left it at slot 23.
    static_assert(std::is_same_v<decltype(&IcxSysPropertyBag4::ClearModified),
                                 HRESULT (STDMETHODCALLTYPE IcxSysPropertyBag2::*)()>);
    static_assert(std::is_same_v<decltype(&IcxSysPropertyBag4::SetTimestamp),
                                 HRESULT (STDMETHODCALLTYPE IcxSysPropertyBag3::*)(
                                     uint32_t, const cxSysAttrTimestampUTC&)>);
}

// ReceivePropertyBag is expected at 5 and not 3, because two more operations of the receiver come
// before it; ItemReceiver below answers those with E_NOTIMPL.
TEST(ContractSlots, EnumeratorsAndHostObjects)
{
    const SlotCase cases[] = {
        QVKYL_SLOT(IcxSysEnumPropertyTag, Next, 3),
        QVKYL_SLOT(IcxSysEnumPropertyTag, Skip, 4),
        QVKYL_SLOT(IcxSysEnumPropertyTag, Reset, 5),
        QVKYL_SLOT(IcxSysEnumPropertyTag, Clone, 6),
        QVKYL_SLOT(IcxSysEnumStringList, Next, 3),
        QVKYL_SLOT(IcxSysEnumStringList, Skip, 4),
        QVKYL_SLOT(IcxSysEnumStringList, Reset, 5),
        QVKYL_SLOT(IcxSysEnumStringList, Clone, 6),
        QVKYL_SLOT(IcxSysNotificationSink, Notify, 3),
        QVKYL_SLOT(IcxSysItemReceiver, ReceivePropertyBag, 5),
        QVKYL_SLOT(IcxSysBinaryImage, GetSize, 3),
        QVKYL_SLOT(IcxSysBinaryImage, GetData, 4),
    };
    expectSlots(std::begin(cases), std::end(cases));
}

// The common part of the host's objects: QueryInterface for IUnknown and the one interface, and a
// count the test reads. The objects live on the test's stack, so the last Release frees nothing.
template <typename Interface> class HostObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Checked before the first write through out. After it, out is cleared at once, so a
        // refused caller reads null and not whatever its variable held before.
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != cxIidOf<Interface>) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        // Only a successful query takes a reference, and it belongs to the caller. A refusal must
        // leave the count as it was, which the slot 0 test checks.
        AddRef();
        return S_OK;
    }
    // Incrementing before reading returns the count that this very call produced, as a single
    // atomic step.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override { return --m_references; }

    ULONG references() const { return m_references; }

private:
    // Starts at 1 for the test that owns the object, so balanced use reads 1 again and one query
    // still held reads 2.
    std::atomic<ULONG> m_references{1};
};

// Keeps the arguments of the last notice for comparison. It calls nothing on them and takes no
// reference, because the test passes made-up addresses that must not be followed.
class NotificationSink final : public HostObject<IcxSysNotificationSink> {
public:
    STDMETHODIMP Notify(IcxSysExpert* source, uint32_t kind, IcxSysEnumStringList* names) override
    {
        m_source = source;
        m_kind = kind;
        m_names = names;
        return S_OK;
    }

    IcxSysExpert* m_source = nullptr;
    uint32_t m_kind = 0;
    IcxSysEnumStringList* m_names = nullptr;
};

// Records only the bag. The other two operations are overridden because the class must be concrete
// before a test can create it.
class ItemReceiver final : public HostObject<IcxSysItemReceiver> {
public:
    STDMETHODIMP ReceiveItemName(const OLECHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveItemFailure(const OLECHAR*, HRESULT) override { return E_NOTIMPL; }
    // Stored without AddRef, so m_bag may be compared but gives no right to use the bag after the
    // call.
    STDMETHODIMP ReceivePropertyBag(IcxSysPropertyBag* bag) override
    {
        m_bag = bag;
        return S_OK;
    }

    IcxSysPropertyBag* m_bag = nullptr;
};

// An image whose bytes lie inside the object itself: the pointer from GetData is valid as long as
// the object lives, and the caller has nothing to free.
class BinaryImage final : public HostObject<IcxSysBinaryImage> {
public:
    STDMETHODIMP GetSize(uint64_t* size) override
    {
        if (size == nullptr) return E_POINTER;
        *size = sizeof m_bytes;
        return S_OK;
    }
    STDMETHODIMP GetData(const uint8_t** data) override
    {
        if (data == nullptr) return E_POINTER;
        *data = m_bytes;
        return S_OK;
    }

    // The closing zero is part of the image, so GetSize answers 5 and not 4. The size counts bytes
    // and is no text length.
    const uint8_t m_bytes[5] = {'K', 'X', '1', '6', 0};
};

// What a binary built against the headers does for a call: fetch the slot from the object's table
// of virtual operations and call it with the object as its first argument.
template <typename Function, typename Interface> Function slotFunction(Interface* object, int slot)
{
    void* const* table = nullptr;
    // The table pointer is the object's first word, which holds for these objects because they
    // have a single chain of bases. Copying it avoids reading the object through an unrelated
    // type.
    std::memcpy(&table, static_cast<const void*>(object), sizeof table); // the table pointer
    Function function = nullptr;
    // An object pointer is about to be copied into a function pointer, which needs both to be the
    // same size. The table is not read here, since sizeof does not evaluate its operand.
    static_assert(sizeof function == sizeof table[slot]);
    // The slot is not checked against the table's length, so the caller must name one that exists
    // and give a function type that matches it.
    std::memcpy(&function, &table[slot], sizeof function);
    return function;
}

// Pointers that the host objects only pass on, never follow.
template <typename Interface> Interface* opaque(std::uintptr_t value)
{
    return reinterpret_cast<Interface*>(value);
}

TEST(HostObjects, NotificationSinkReceivesTheNoticeThroughSlot3)
{
    NotificationSink sink;
    using NotifySlot = HRESULT(STDMETHODCALLTYPE*)(IcxSysNotificationSink*, IcxSysExpert*, uint32_t,
                                                   IcxSysEnumStringList*);
    // The two made-up addresses differ, so swapped arguments would show in the comparisons.
    IcxSysExpert* source = opaque<IcxSysExpert>(0x1000);
    IcxSysEnumStringList* names = opaque<IcxSysEnumStringList>(0x2000);
    EXPECT_EQ(slotFunction<NotifySlot>(&sink, 3)(&sink, source, kItemChanged, names), S_OK);
    EXPECT_EQ(sink.m_source, source);
    EXPECT_EQ(sink.m_kind, kItemChanged);
    EXPECT_EQ(sink.m_names, names);
}

TEST(HostObjects, ItemReceiverReceivesABagThroughSlot5)
{
    ItemReceiver receiver;
    using ReceiveSlot = HRESULT(STDMETHODCALLTYPE*)(IcxSysItemReceiver*, IcxSysPropertyBag*);
    IcxSysPropertyBag* bag = opaque<IcxSysPropertyBag>(0x3000);
    EXPECT_EQ(slotFunction<ReceiveSlot>(&receiver, 5)(&receiver, bag), S_OK);
    EXPECT_EQ(receiver.m_bag, bag);
}

TEST(HostObjects, BinaryImageYieldsSizeThroughSlot3AndBytesThroughSlot4)
{
    BinaryImage image;
    using SizeSlot = HRESULT(STDMETHODCALLTYPE*)(IcxSysBinaryImage*, uint64_t*);
    using DataSlot = HRESULT(STDMETHODCALLTYPE*)(IcxSysBinaryImage*, const uint8_t**);
    uint64_t size = 0;
    const uint8_t* data = nullptr;
    EXPECT_EQ(slotFunction<SizeSlot>(&image, 3)(&image, &size), S_OK);
    EXPECT_EQ(slotFunction<DataSlot>(&image, 4)(&image, &data), S_OK);
    EXPECT_EQ(size, 5u);
    // Compares addresses, not contents: the host is handed the image's own bytes and not a copy.
    EXPECT_EQ(data, image.m_bytes);
}

TEST(HostObjects, AnswerTheirIdentifierAndIUnknownThroughSlot0)
{
    BinaryImage image;
    using QuerySlot = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, REFIID, void**);
    const auto query = slotFunction<QuerySlot>(&image, 0);
    void* out = nullptr;
    EXPECT_EQ(query(&image, IID_IcxSysBinaryImage, &out), S_OK);
    EXPECT_EQ(out, static_cast<IcxSysBinaryImage*>(&image));
    // After the first query out still holds the image, so the null expected next proves that the
    // refused query cleared it.
    EXPECT_EQ(query(&image, IID_IcxSysNotificationSink, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // 1 for the test plus 1 for the query that succeeded; the refused one adds nothing.
    EXPECT_EQ(image.references(), 2u);
}

TEST(ContractIdentifiers, AreDistinctAndMappedFromTheirInterfaces)
{
    // The class identifier stands in the same list, since it is a GUID too and must not equal an
    // interface's.
    const IID* identifiers[] = {
        &cxIidOf<IcxSysExpertInfo>,
        &cxIidOf<IcxSysExpert>,
        &cxIidOf<IcxSysExpertPlugPlay>,
        &cxIidOf<IcxSysExpertDiagnostic>,
        &cxIidOf<IcxSysExpertFirmware>,
        &cxIidOf<IcxSysPropertyBag>,
        &cxIidOf<IcxSysPropertyBag2>,
        &cxIidOf<IcxSysPropertyBag3>,
        &cxIidOf<IcxSysPropertyBag4>,
        &cxIidOf<IcxSysEnumPropertyTag>,
        &cxIidOf<IcxSysEnumStringList>,
        &cxIidOf<IcxSysNotificationSink>,
        &cxIidOf<IcxSysItemReceiver>,
        &cxIidOf<IcxSysBinaryImage>,
        &kKylExpertClassId,
        &cxIidOf<IUnknown>,
    };
    const std::size_t count = std::size(identifiers);
    // Starting j behind i compares each pair once and nothing with itself: 16 identifiers make 120
    // pairs.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            EXPECT_NE(*identifiers[i], *identifiers[j]) << i << " and " << j;
    // Compares addresses at compile time, so the mapping must lead to the named constant itself
    // and not to an equal copy.
    static_assert(&cxIidOf<IcxSysExpert> == &IID_IcxSysExpert);
    static_assert(&cxIidOf<IcxSysPropertyBag4> == &IID_IcxSysPropertyBag4);
    EXPECT_EQ(cxIidOf<IUnknown>, IID_IUnknown);
}

TEST(ContractResults, FailuresAndTheSuccessCodeKeepTheirValues)
{
    struct Case {
        HRESULT code;
        // Kept unsigned because HRESULT is signed: 0x80040370 is a negative HRESULT, so the code
        // is cast before the two are compared.
        uint32_t value;
    };
    const Case cases[] = {
        {CX_E_TYPE_MISMATCH, 0x80040370u},          {CX_E_NOT_FOUND, 0x80040371u},
        {CX_E_ITEM_NOT_EXIST, 0x80040375u},         {CX_E_DIAG_UNSUPPORTED, 0x80040376u},
        {CX_E_REFRESH_PENDING, 0x80040377u},        {CX_E_URI_UNAUTHORIZED, 0x8004037Du},
        {CX_E_RESOURCE_UNAVAILABLE, 0x80040382u},   {CX_E_DEVICE_NOT_PRESENT, 0x80040383u},
        {CX_E_FIRMWARE_WRONG_STATE, 0x80040385u},   {CX_E_FIRMWARE_BAD_IMAGE, 0x80040387u},
        {CX_E_FIRMWARE_OLDER_VERSION, 0x80040389u}, {CX_S_DIAG_FLAG_IGNORED, 0x00040370u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(c.code), c.value);
        // FAILED looks at the sign, which is the top bit. CX_E_TYPE_MISMATCH and
        // CX_S_DIAG_FLAG_IGNORED differ in that bit alone, 0x80040370 against 0x00040370, so a
        // slip there would turn a success into a failure.
        EXPECT_EQ(FAILED(c.code), (c.value & 0x80000000u) != 0) << std::hex << c.value;
    }
}

// The shapes a host and the expert exchange by value.
static_assert(sizeof(GUID) == 16);
// Text crosses the boundary as 16-bit units on both platforms, although wchar_t is four bytes wide
// on Linux.
static_assert(sizeof(OLECHAR) == 2);
static_assert(sizeof(BOOL) == 4 && sizeof(HRESULT) == 4);
static_assert(offsetof(cxSysAttrTimestampUTC, fraction) == 0);
static_assert(offsetof(cxSysAttrTimestampUTC, seconds) == 8);
// Byte 20 is where a sixth four-byte field begins, so a field between year and second that was
// widened or dropped would move it.
static_assert(offsetof(cxSysAttrDateTime, year) == 0 && offsetof(cxSysAttrDateTime, second) == 20);
// A host that looks the export up at run time casts it to this type, and no compiler checks that
// cast; a changed signature is caught here.
static_assert(std::is_same_v<decltype(&createKylConfixExpert), cxCreateExpertFunction>);

} // namespace
