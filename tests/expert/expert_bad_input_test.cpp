// What a host may pass wrong, to every operation of the shipped library's five faces and of the
// bags and lists it hands out, through the export over the built-in simulated system: a null
// pointer in each place, names that are empty, unknown, 64 K units long or not UTF-16 text
// (lone surrogates either way), and texts of the same kinds where a token, a note or a command
// goes. One row each, with the answer it must get; afterwards the expert serves as before and,
// once shut down, leaves nothing behind.
#include "expert_firmware_host.h"
#include "expert_host.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace e2e;
using adaptertest::faceOf;
using adaptertest::referencesOf;
using adaptertest::takeText;
using adaptertest::TestImage;
using adaptertest::untouched;

namespace {

// Serves as the tag no bag holds and also as a scratch tag. The SetString rows that store under it
// remove it again, because later rows rely on its absence.
constexpr uint32_t kAbsentTag = 0x7FFFFFF0;
// Passed where QueryInterface must refuse with E_NOINTERFACE.
constexpr IID kNoSuchInterface = {
    0x5E1A0C77, 0x93B2, 0x4D0F, {0xA4, 0x61, 0x0B, 0x3E, 0x7C, 0x29, 0xD8, 0x15}};

// Texts no item is named and no token equals.
struct BadText {
    const char* what;
    // None of these texts contains a zero unit, so c_str() passes each of them on at full length.
    Wide units;
};
const std::vector<BadText>& badTexts()
{
    // High surrogates run from 0xD800 to 0xDBFF and low ones from 0xDC00 to 0xDFFF, and only a
    // high one followed by a low one forms a character. 0xDE00 before 0xD83D is therefore two lone
    // halves. 65536 units is one more than a 16-bit length can count. The card's name with a stray
    // unit behind it must not be matched by dropping that unit.
    static const std::vector<BadText> texts = {
        {"empty", Wide()},
        {"unknown", OLESTR("NoSuchItem")},
        {"64 K units", Wide(65536, OLECHAR('x'))},
        {"a lone high surrogate", Wide{OLECHAR(0xD800)}},
        {"a lone low surrogate inside a name", Wide{u'K', OLECHAR(0xDC00), u'X', u'1', u'6'}},
        {"an item's name and a lone high surrogate", Wide(kKx16) + OLECHAR(0xDBFF)},
        {"a surrogate pair the wrong way round", Wide{OLECHAR(0xDE00), OLECHAR(0xD83D)}},
    };
    return texts;
}

// What the rows call: the faces of one initialised expert with its cache loaded, a bag and both
// kinds of list it handed out, a token of the card, and the host's own objects.
struct Host {
    // Takes over the faces only. The test fills the bag, the lists and the token before the first
    // row runs, and the rows use them without checking.
    explicit Host(Faces initialized) : faces(std::move(initialized)) {}

    Faces faces;
    CQVComPtr<IcxSysPropertyBag4> bag;
    CQVComPtr<IcxSysEnumStringList> names;
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    // Kept as narrow text and widened again by each row that passes it to the expert.
    std::string token;
    TestImage image;
};

// One call with one wrong argument. Building a row calls nothing on the expert; the test runs the
// closure later, compares its answer with expected, and prints operation and argument if they
// differ.
struct Row {
    std::string operation;
    std::string argument;
    HRESULT expected;
    std::function<HRESULT(Host&)> call;
};

// Adds twelve rows for one name. Operations that look the item up must answer CX_E_ITEM_NOT_EXIST,
// while those the expert does not implement answer E_NOTIMPL whatever the name is.
void addNameRows(std::vector<Row>& rows, const BadText& name)
{
    // The closures run after this function has returned, so each captures its own copy of the text
    // and not the reference to name.
    const Wide n = name.units;
    const auto add = [&](const char* operation, HRESULT expected,
                         std::function<HRESULT(Host&)> call) {
        rows.push_back({operation, name.what, expected, std::move(call)});
    };
    add("GetItemPropertyBag", CX_E_ITEM_NOT_EXIST, [n](Host& h) {
        IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
        const HRESULT answer = h.faces.expert->GetItemPropertyBag(n.c_str(), &bag);
        // The out pointer must be cleared on failure too, so that a host which releases it
        // regardless releases nothing.
        EXPECT_EQ(bag, nullptr);
        return answer;
    });
    // Permission to defer must not turn an unknown item into a success that would only fail later.
    for (const BOOL allowDeferred : {FALSE, TRUE}) {
        add(allowDeferred ? "GetItemAttributes, deferral allowed" : "GetItemAttributes",
            CX_E_ITEM_NOT_EXIST, [n, allowDeferred](Host& h) {
                const uint32_t tag = kPropChassisText;
                IcxSysPropertyBag* bag = untouched<IcxSysPropertyBag>();
                const HRESULT answer =
                    h.faces.expert->GetItemAttributes(n.c_str(), 1, &tag, allowDeferred, &bag);
                EXPECT_EQ(bag, nullptr);
                return answer;
            });
    }
    // The name is not judged beyond null: an unknown one gets E_NOTIMPL here, a null one E_POINTER
    // in addNullRows.
    add("StartDiagnostic", E_NOTIMPL,
        [n](Host& h) { return h.faces.diagnostic->StartDiagnostic(n.c_str(), 0); });
    // The unknown item decides the answer under either flag.
    for (const uint32_t flag : {0u, 1u}) {
        add(flag == 0 ? "RunDiagnostic" : "RunDiagnostic, flag 1", CX_E_ITEM_NOT_EXIST,
            [n, flag](Host& h) {
                BSTR text = nullptr;
                const HRESULT answer = h.faces.diagnostic->RunDiagnostic(n.c_str(), flag, &text);
                // A failed run must hand out no string, since a host would not know that it had
                // one to free.
                EXPECT_EQ(text, nullptr);
                return answer;
            });
    }
    add("GetDiagnosticReport", E_NOTIMPL, [n](Host& h) {
        BSTR text = nullptr;
        const HRESULT answer = h.faces.diagnostic->GetDiagnosticReport(n.c_str(), &text);
        EXPECT_EQ(text, nullptr);
        return answer;
    });
    add("BeginFirmwareUpdate", CX_E_ITEM_NOT_EXIST, [n](Host& h) {
        BSTR token = nullptr;
        const HRESULT answer = h.faces.firmware->BeginFirmwareUpdate(n.c_str(), FALSE, 0, &token);
        EXPECT_EQ(token, nullptr);
        return answer;
    });
    add("UpdateFirmware", CX_E_ITEM_NOT_EXIST, [n](Host& h) {
        // The token is the right one, so the refusal can only come from the name.
        const Wide token = cachetest::wide(h.token);
        return h.faces.firmware->UpdateFirmware(n.c_str(), token.c_str(), FALSE, OLESTR(""),
                                                &h.image);
    });
    add("UpdateFirmware2", E_NOTIMPL, [n](Host& h) {
        return h.faces.firmware->UpdateFirmware2(n.c_str(), OLESTR("t"), FALSE, OLESTR(""));
    });
    add("FirmwareCommand", E_NOTIMPL,
        [n](Host& h) { return h.faces.firmware->FirmwareCommand(n.c_str(), OLESTR("reset")); });
    add("GetFirmwareUpdateStatus", CX_E_ITEM_NOT_EXIST, [n](Host& h) {
        // 7 is an arbitrary mark. A refused call must leave both numbers as they were, unlike the
        // out pointers above, which have to end as null.
        uint32_t state = 7;
        uint32_t percent = 7;
        BSTR text = nullptr;
        const HRESULT answer =
            h.faces.firmware->GetFirmwareUpdateStatus(n.c_str(), &state, &percent, &text);
        EXPECT_EQ(state, 7u);
        EXPECT_EQ(percent, 7u);
        EXPECT_EQ(text, nullptr);
        return answer;
    });
}

// The other texts of the card's operations: a token the card never issued is refused before the
// image is looked at; with the right token, a note or a command of any units is only passed on.
void addTextRows(std::vector<Row>& rows, const BadText& text)
{
    // Copied for the same reason as in addNameRows: the closures outlive the reference.
    const Wide t = text.units;
    const auto add = [&](const char* operation, HRESULT expected,
                         std::function<HRESULT(Host&)> call) {
        rows.push_back({operation, text.what, expected, std::move(call)});
    };
    // The item is real here, so the text is judged as a token. The answer is E_INVALIDARG and not
    // CX_E_FIRMWARE_BAD_IMAGE, although the image is bad as well, which shows the order of the two
    // checks.
    add("UpdateFirmware, token", E_INVALIDARG, [t](Host& h) {
        return h.faces.firmware->UpdateFirmware(kKx16, t.c_str(), FALSE, OLESTR(""), &h.image);
    });
    // The image is four bytes and no package.
    add("UpdateFirmware, note", CX_E_FIRMWARE_BAD_IMAGE, [t](Host& h) {
        const Wide token = cachetest::wide(h.token);
        return h.faces.firmware->UpdateFirmware(kKx16, token.c_str(), TRUE, t.c_str(), &h.image);
    });
    add("UpdateFirmware2, token and note", E_NOTIMPL, [t](Host& h) {
        return h.faces.firmware->UpdateFirmware2(kKx16, t.c_str(), FALSE, t.c_str());
    });
    add("FirmwareCommand, command", E_NOTIMPL,
        [t](Host& h) { return h.faces.firmware->FirmwareCommand(kKx16, t.c_str()); });
    // A bag stores any units as they are and hands them back unchanged.
    add("SetString", S_OK, [t](Host& h) {
        // The answer is kept while the text is read back and the tag removed, because the row must
        // return what SetString said. The comparison covers all units, so a length cut to 16 bits
        // or a conversion through another encoding would show with the 64 K text or the lone
        // surrogates.
        const HRESULT answer = h.bag->SetString(kAbsentTag, t.c_str());
        BSTR back = nullptr;
        EXPECT_EQ(h.bag->GetString(kAbsentTag, &back), S_OK);
        EXPECT_EQ(takeText(back), t);
        // Puts the bag back as it was, so the next text starts from an absent tag.
        EXPECT_EQ(h.bag->RemoveTag(kAbsentTag), S_OK);
        return answer;
    });
}

// A null pointer in each place of each operation that takes one.
void addNullRows(std::vector<Row>& rows)
{
    const auto add = [&](const char* operation, const char* argument, HRESULT expected,
                         std::function<HRESULT(Host&)> call) {
        rows.push_back({operation, argument, expected, std::move(call)});
    };
    // These locals are gone when the rows run. The closures capture them by value, and those
    // marked mutable pass the address of their own copy as the out argument.
    const uint32_t tag = kPropName;
    IcxSysPropertyBag* bag = nullptr;
    uint32_t state = 0;
    BSTR text = nullptr;

    add("createKylConfixExpert", "null out", E_POINTER,
        [](Host&) { return ExpertLibrary::instance().create()(nullptr); });
    // Every face is asked for through the firmware face. The null out must be noticed for
    // identifiers the expert does support, where a successful query would write through it.
    for (const IID* face : {&IID_IcxSysExpert, &IID_IcxSysExpertPlugPlay,
                            &IID_IcxSysExpertDiagnostic, &IID_IcxSysExpertFirmware}) {
        add("adapter QueryInterface", "null out", E_POINTER,
            [face](Host& h) { return h.faces.firmware->QueryInterface(*face, nullptr); });
    }
    // Asked through the diagnostic face this time; the refusal must also clear the pointer.
    add("adapter QueryInterface", "an unknown interface", E_NOINTERFACE, [](Host& h) {
        void* face = untouched<void>();
        const HRESULT answer = h.faces.diagnostic->QueryInterface(kNoSuchInterface, &face);
        EXPECT_EQ(face, nullptr);
        return answer;
    });
    add("GetClassId", "null out", E_POINTER,
        [](Host& h) { return h.faces.expert->GetClassId(nullptr); });
    add("GetDisplayName", "null out", E_POINTER,
        [](Host& h) { return h.faces.expert->GetDisplayName(nullptr); });
    add("GetVersion", "null out", E_POINTER,
        [](Host& h) { return h.faces.expert->GetVersion(nullptr); });
    add("GetId", "null out", E_POINTER, [](Host& h) { return h.faces.expert->GetId(nullptr); });
    add("GetAllItemPropertyBags", "null receiver", E_POINTER,
        [](Host& h) { return h.faces.expert->GetAllItemPropertyBags(nullptr); });
    add("EnumItemNames", "null out", E_POINTER,
        [](Host& h) { return h.faces.expert->EnumItemNames(nullptr, 0xFFFFFFFF); });
    add("GetItemPropertyBag", "null name", E_POINTER,
        [=](Host& h) mutable { return h.faces.expert->GetItemPropertyBag(nullptr, &bag); });
    add("GetItemPropertyBag", "null out", E_POINTER,
        [](Host& h) { return h.faces.expert->GetItemPropertyBag(kKx16, nullptr); });
    add("GetItemAttributes", "null name", E_POINTER, [=](Host& h) mutable {
        return h.faces.expert->GetItemAttributes(nullptr, 1, &tag, FALSE, &bag);
    });
    add("GetItemAttributes", "null tags", E_POINTER, [=](Host& h) mutable {
        return h.faces.expert->GetItemAttributes(kKx16, 1, nullptr, FALSE, &bag);
    });
    // A count of 0 does not excuse the null array, even though no tag would be read from it.
    add("GetItemAttributes", "null tags, count 0", E_POINTER, [=](Host& h) mutable {
        return h.faces.expert->GetItemAttributes(kKx16, 0, nullptr, FALSE, &bag);
    });
    add("GetItemAttributes", "null out", E_POINTER,
        [=](Host& h) { return h.faces.expert->GetItemAttributes(kKx16, 1, &tag, TRUE, nullptr); });
    // Null is a valid argument here and gets S_OK, not E_POINTER.
    add("SetNotificationSink", "null sink", S_OK,
        [](Host& h) { return h.faces.plugPlay->SetNotificationSink(nullptr); });

    add("StartDiagnostic", "null name", E_POINTER,
        [](Host& h) { return h.faces.diagnostic->StartDiagnostic(nullptr, 0); });
    add("RunDiagnostic", "null name", E_POINTER,
        [=](Host& h) mutable { return h.faces.diagnostic->RunDiagnostic(nullptr, 0, &text); });
    // The diagnostic runs on the real card and succeeds; the host merely gets no text.
    add("RunDiagnostic", "null text, which is optional", S_OK,
        [](Host& h) { return h.faces.diagnostic->RunDiagnostic(kKx16, 0, nullptr); });
    add("GetDiagnosticReport", "null name", E_POINTER,
        [=](Host& h) mutable { return h.faces.diagnostic->GetDiagnosticReport(nullptr, &text); });
    // The null report is not refused, so the call gets the same E_NOTIMPL as with a report. Only
    // the name is checked before that.
    add("GetDiagnosticReport", "null report, which is optional", E_NOTIMPL,
        [](Host& h) { return h.faces.diagnostic->GetDiagnosticReport(kKx16, nullptr); });

    add("BeginFirmwareUpdate", "null name", E_POINTER, [=](Host& h) mutable {
        return h.faces.firmware->BeginFirmwareUpdate(nullptr, FALSE, 0, &text);
    });
    add("BeginFirmwareUpdate", "null token", E_POINTER,
        [](Host& h) { return h.faces.firmware->BeginFirmwareUpdate(kKx16, FALSE, 0, nullptr); });
    // "t" is not the token the card issued, yet the answer is E_POINTER and not E_INVALIDARG: null
    // arguments are refused before the token is compared. The same holds for the rows with a null
    // name and a null note.
    add("UpdateFirmware", "null image", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware(kKx16, OLESTR("t"), FALSE, OLESTR(""), nullptr);
    });
    add("UpdateFirmware", "null name", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware(nullptr, OLESTR("t"), FALSE, OLESTR(""), &h.image);
    });
    add("UpdateFirmware", "null token", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware(kKx16, nullptr, FALSE, OLESTR(""), &h.image);
    });
    add("UpdateFirmware", "null note", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware(kKx16, OLESTR("t"), FALSE, nullptr, &h.image);
    });
    // Although the operation is not implemented, its pointers are checked first: null gets
    // E_POINTER, and other text gets E_NOTIMPL in addTextRows.
    add("UpdateFirmware2", "null name", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware2(nullptr, OLESTR("t"), FALSE, OLESTR(""));
    });
    add("UpdateFirmware2", "null token", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware2(kKx16, nullptr, FALSE, OLESTR(""));
    });
    add("UpdateFirmware2", "null note", E_POINTER, [](Host& h) {
        return h.faces.firmware->UpdateFirmware2(kKx16, OLESTR("t"), FALSE, nullptr);
    });
    add("FirmwareCommand", "null name", E_POINTER,
        [](Host& h) { return h.faces.firmware->FirmwareCommand(nullptr, OLESTR("reset")); });
    add("FirmwareCommand", "null command", E_POINTER,
        [](Host& h) { return h.faces.firmware->FirmwareCommand(kKx16, nullptr); });
    // The state is the one output a host must take; the row that omits percent and text succeeds.
    add("GetFirmwareUpdateStatus", "null state", E_POINTER, [](Host& h) {
        uint32_t percent = 7;
        return h.faces.firmware->GetFirmwareUpdateStatus(kKx16, nullptr, &percent, nullptr);
    });
    add("GetFirmwareUpdateStatus", "null name", E_POINTER, [=](Host& h) mutable {
        return h.faces.firmware->GetFirmwareUpdateStatus(nullptr, &state, nullptr, nullptr);
    });
    add("GetFirmwareUpdateStatus", "null percent and text, which are optional", S_OK, [](Host& h) {
        uint32_t current = 0;
        const HRESULT answer =
            h.faces.firmware->GetFirmwareUpdateStatus(kKx16, &current, nullptr, nullptr);
        // The token issued before the rows and the refused calls above must not have moved the
        // card out of its idle state.
        EXPECT_EQ(current, kFwStateIdle);
        return answer;
    });
}

// The bag a host received, with a null out pointer and with tags it does not hold.
void addBagRows(std::vector<Row>& rows)
{
    // The prefix keeps these rows apart in the trace, since the adapter and the lists also have a
    // QueryInterface.
    const auto add = [&](const char* operation, const char* argument, HRESULT expected,
                         std::function<HRESULT(Host&)> call) {
        rows.push_back({std::string("bag ") + operation, argument, expected, std::move(call)});
    };
    add("QueryInterface", "null out", E_POINTER,
        [](Host& h) { return h.bag->QueryInterface(IID_IcxSysPropertyBag, nullptr); });
    add("QueryInterface", "an unknown interface", E_NOINTERFACE, [](Host& h) {
        void* face = untouched<void>();
        const HRESULT answer = h.bag->QueryInterface(kNoSuchInterface, &face);
        EXPECT_EQ(face, nullptr);
        return answer;
    });
    add("EnumTags", "null out", E_POINTER, [](Host& h) { return h.bag->EnumTags(nullptr); });
    add("EnumModifiedTags", "null out", E_POINTER,
        [](Host& h) { return h.bag->EnumModifiedTags(nullptr); });
    add("Clone", "null out", E_POINTER, [](Host& h) { return h.bag->Clone(nullptr); });
    add("GetTagType", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetTagType(kPropName, nullptr); });
    // kPropName holds a text, but this getter and the others for non-text types must answer
    // E_POINTER: the null pointer is noticed before the tag's type matters.
    add("GetBool", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetBool(kPropName, nullptr); });
    add("GetLong", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetLong(kPropName, nullptr); });
    add("GetULong", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetULong(kPropName, nullptr); });
    add("GetDouble", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetDouble(kPropName, nullptr); });
    add("GetGuid", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetGuid(kPropName, nullptr); });
    add("GetString", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetString(kPropName, nullptr); });
    add("GetDateTime", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetDateTime(kPropName, nullptr); });
    add("GetTimestamp", "null out", E_POINTER,
        [](Host& h) { return h.bag->GetTimestamp(kPropName, nullptr); });
    // The one null argument of the bag that is not answered with E_POINTER or accepted: the setter
    // is not implemented, and that decides.
    add("SetDateTime", "null value", E_NOTIMPL,
        [](Host& h) { return h.bag->SetDateTime(kAbsentTag, nullptr); });
    // S_FALSE is a success code, so leaving the out pointer away is no error.
    add("ClearModifiedTag", "null out, which is optional", S_FALSE,
        [](Host& h) { return h.bag->ClearModifiedTag(kPropName, nullptr); });
    add("SetString", "null text", S_OK, [](Host& h) {
        const HRESULT answer = h.bag->SetString(kAbsentTag, nullptr);
        BSTR back = untouched<OLECHAR>();
        // A null text is stored as a value: the tag then exists and reads back as S_OK with a null
        // BSTR, unlike the absent tag below, which gives CX_E_NOT_FOUND.
        EXPECT_EQ(h.bag->GetString(kAbsentTag, &back), S_OK);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(h.bag->RemoveTag(kAbsentTag), S_OK);
        return answer;
    });
    // The text looks like a number, but it must neither be converted nor replace the stored type.
    add("SetString", "a tag holding a number", CX_E_TYPE_MISMATCH,
        [](Host& h) { return h.bag->SetString(kPropKind, OLESTR("12")); });

    // S_FALSE passes SUCCEEDED, so a host has to compare the answer with S_OK to learn whether the
    // tag is there.
    add("HasTag", "an absent tag", S_FALSE, [](Host& h) { return h.bag->HasTag(kAbsentTag); });
    add("GetTagType", "an absent tag", CX_E_NOT_FOUND, [](Host& h) {
        uint32_t type = 7;
        const HRESULT answer = h.bag->GetTagType(kAbsentTag, &type);
        // A number stays untouched on failure, whereas GetString in the next row must clear its
        // pointer.
        EXPECT_EQ(type, 7u);
        return answer;
    });
    add("GetString", "an absent tag", CX_E_NOT_FOUND, [](Host& h) {
        BSTR text = untouched<OLECHAR>();
        const HRESULT answer = h.bag->GetString(kAbsentTag, &text);
        EXPECT_EQ(text, nullptr);
        return answer;
    });
    add("RemoveTag", "an absent tag", CX_E_NOT_FOUND,
        [](Host& h) { return h.bag->RemoveTag(kAbsentTag); });
    add("MarkModified", "an absent tag", CX_E_NOT_FOUND,
        [](Host& h) { return h.bag->MarkModified(kAbsentTag); });
    add("ClearModifiedTag", "an absent tag", CX_E_NOT_FOUND, [](Host& h) {
        BOOL anyModified = 7;
        const HRESULT answer = h.bag->ClearModifiedTag(kAbsentTag, &anyModified);
        // Here the flag is written even though the call fails; 7 is neither TRUE nor FALSE, so the
        // write shows.
        EXPECT_EQ(anyModified, FALSE);
        return answer;
    });
    // No row locks the bag, so this Unlock has no Lock to match.
    add("Unlock", "without Lock", E_FAIL, [](Host& h) { return h.bag->Unlock(); });
}

// The two kinds of list a host receives, with a null pointer in each place and counts beyond
// their end.
template <typename List, typename Element>
void addListRows(std::vector<Row>& rows, const char* kind, CQVComPtr<List> Host::*list,
                 void (*destroy)(Element))
{
    // The member pointer list picks the name list or the tag list out of the Host only when a row
    // runs, so one set of rows serves both. The rows share that list's position and depend on
    // their order: Reset, one element taken, Skip past the end, then Next at the end.
    const auto add = [&](const char* operation, const char* argument, HRESULT expected,
                         std::function<HRESULT(Host&)> call) {
        rows.push_back({std::string(kind) + " " + operation, argument, expected, std::move(call)});
    };
    add("QueryInterface", "null out", E_POINTER,
        [list](Host& h) { return (h.*list)->QueryInterface(cxIidOf<List>, nullptr); });
    add("QueryInterface", "an unknown interface", E_NOINTERFACE, [list](Host& h) {
        void* face = untouched<void>();
        const HRESULT answer = (h.*list)->QueryInterface(kNoSuchInterface, &face);
        EXPECT_EQ(face, nullptr);
        return answer;
    });
    // The count must be set to 0 even though the call is refused, so a host that looks only at
    // fetched sees no elements.
    add("Next", "null elements", E_POINTER, [list](Host& h) {
        uint32_t fetched = 7;
        const HRESULT answer = (h.*list)->Next(1, nullptr, &fetched);
        EXPECT_EQ(fetched, 0u);
        return answer;
    });
    // With more than one element asked for, a host without the count could not tell how many it
    // got. The call is refused, and the array must stay empty.
    add("Next", "null fetched with count 2", E_POINTER, [list](Host& h) {
        Element elements[2] = {};
        const HRESULT answer = (h.*list)->Next(2, elements, nullptr);
        EXPECT_EQ(elements[0], Element());
        return answer;
    });
    // Reset puts the position at the start, so there is an element to take. The host owns what it
    // receives, and destroy frees it in the way its type needs.
    add("Next", "null fetched with count 1, which is allowed", S_OK, [list, destroy](Host& h) {
        EXPECT_EQ((h.*list)->Reset(), S_OK);
        Element element = {};
        const HRESULT answer = (h.*list)->Next(1, &element, nullptr);
        destroy(element);
        return answer;
    });
    // Asking for nothing succeeds and leaves the position at 1, where the row before put it.
    add("Next", "count 0", S_OK, [list](Host& h) {
        Element element = {};
        uint32_t fetched = 7;
        const HRESULT answer = (h.*list)->Next(0, &element, &fetched);
        EXPECT_EQ(fetched, 0u);
        return answer;
    });
    // From position 1 a sum in 32 bits would wrap, as 1 + 0xFFFFFFFF is 0, and land at the start
    // again. S_FALSE here and an empty Next in the following row show that the list stops at its
    // end.
    add("Skip", "beyond the end", S_FALSE, [list](Host& h) { return (h.*list)->Skip(0xFFFFFFFF); });
    // Relies on the Skip above having left the list at its end.
    add("Next", "at the end", S_FALSE, [list](Host& h) {
        Element element = {};
        uint32_t fetched = 7;
        const HRESULT answer = (h.*list)->Next(1, &element, &fetched);
        EXPECT_EQ(fetched, 0u);
        return answer;
    });
    add("Clone", "null out", E_POINTER, [list](Host& h) { return (h.*list)->Clone(nullptr); });
}

// Puts the rows in the order they run: the null pointers, 17 rows for each of the seven texts,
// then the bag and the two lists. The bag rows come after the texts and need kAbsentTag to be gone
// again by then.
std::vector<Row> badInputRows()
{
    std::vector<Row> rows;
    addNullRows(rows);
    for (const BadText& text : badTexts()) {
        addNameRows(rows, text);
        addTextRows(rows, text);
    }
    addBagRows(rows);
    // The element type is spelled out because it cannot be deduced from a lambda; once it is
    // known, the lambda converts to the function pointer. Names are strings the host must free,
    // tags are plain numbers.
    addListRows<IcxSysEnumStringList, BSTR>(rows, "name list", &Host::names,
                                            [](BSTR name) { SysFreeString(name); });
    addListRows<IcxSysEnumPropertyTag, uint32_t>(rows, "tag list", &Host::tags, [](uint32_t) {});
    return rows;
}

// Adds nothing to the fixture; it gives this test a suite name of its own.
class ExpertBadInputTest : public ExpertHostTest {};

} // namespace

TEST_F(ExpertBadInputTest, EveryOperationAnswersWhatItMustForWhatAHostPassesWrong)
{
    Host host{initializedExpert()};
    // The cache is loaded first, so that every lookup below looks in a full cache.
    IcxSysEnumStringList* names = nullptr;
    // The set-up uses ASSERT because the rows follow these pointers without checking them.
    ASSERT_EQ(host.faces.expert->EnumItemNames(&names, 0), S_OK);
    // Adopt takes over the reference that EnumItemNames handed out and adds none, which the count
    // of 1 at the end depends on.
    host.names = CQVComPtr<IcxSysEnumStringList>::Adopt(names);
    // The bag is kept through its newest version, so that the rows reach all of its operations.
    host.bag = faceOf<IcxSysPropertyBag4>(bagOf(host.faces.expert.Get(), kKx16).Get());
    ASSERT_NE(host.bag.Get(), nullptr);
    ASSERT_EQ(host.bag->EnumTags(host.tags.Put()), S_OK);
    // Issued once for all rows. The rows that call BeginFirmwareUpdate all expect a refusal, so
    // this token should still be valid at the end.
    host.token = issueToken(*host.faces.firmware.Get());
    ASSERT_FALSE(host.token.empty());

    for (const Row& row : badInputRows()) {
        // Names the row in every failure below, including those from the checks inside its
        // closure.
        SCOPED_TRACE(row.operation + ", " + row.argument);
        const HRESULT answer = row.call(host);
        EXPECT_EQ(answer, row.expected) << std::hex << answer;
    }
    // Many rows passed the image to the expert; a count above 1 would mean that a refused update
    // kept a reference.
    EXPECT_EQ(host.image.references(), 1u);

    // The expert serves as before: the same items with their bags, the card's token accepted.
    EXPECT_EQ(itemNames(host.faces.expert.Get()), kDefaultItems);
    for (const Wide& name : kDefaultItems) {
        const CQVComPtr<IcxSysPropertyBag> bag = bagOf(host.faces.expert.Get(), name.c_str());
        // Narrows the name unit by unit, which is correct only for ASCII names.
        EXPECT_EQ(textOf(bag.Get(), kPropName), std::string(name.begin(), name.end()));
    }
    // The bad image is the proof that the token still counts, since a token the card did not
    // accept would have given E_INVALIDARG before the image was looked at.
    EXPECT_EQ(updateCard(*host.faces.firmware.Get(), host.token, &host.image),
              CX_E_FIRMWARE_BAD_IMAGE);
    uint32_t state = 0;
    EXPECT_EQ(host.faces.firmware->GetFirmwareUpdateStatus(kKx16, &state, nullptr, nullptr), S_OK);
    // The update just refused must leave the card idle as well.
    EXPECT_EQ(state, kFwStateIdle);

    // The host's objects hold one reference each, its own.
    EXPECT_EQ(referencesOf(host.bag.Get()), 1u);
    EXPECT_EQ(referencesOf(host.names.Get()), 1u);
    EXPECT_EQ(referencesOf(host.tags.Get()), 1u);
    // Released by hand: left to the end of the scope, they would still be alive when
    // expectNothingLeft looks.
    host.bag.Reset();
    host.names.Reset();
    host.tags.Reset();
    // Shutdown needs a live face, so it comes before the release of the faces, and the final check
    // comes after both.
    EXPECT_EQ(host.faces.expert->Shutdown(), S_OK);
    host.faces.release();
    expectNothingLeft();
}
