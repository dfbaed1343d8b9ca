// What the adapter's tests share: an expert that records every call it is given and answers from
// a script the test writes, the host objects a host passes in, and the adapter as a host holds
// it. Tests call the adapter only through the host faces.
#pragma once

#include "confixcpp/cache/cache_test_support.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/com_object.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/create_expert_adapter.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/expert_adapter.h"
#include "confixcpp/propbag/dynamic_property_bag.h"
#include "confixcpp/propbag/enum_item_names.h"
#include "confixcpp/testing/stub_expert.h"
#include "status/exception.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxexpert.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxproptags.h>
#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace adaptertest {

using cachetest::RecordingSink;
using cachetest::Wide;

// The tag under which an item's bag carries the item's name.
inline constexpr uint32_t kNameTag = kPropVendor;

inline constexpr GUID kScriptedClassId = {
    0x2A6B9C31, 0x0D4E, 0x4F58, {0x91, 0x7A, 0x3C, 0x55, 0xE2, 0x08, 0xB4, 0x6D}};

// One call the expert was given: the operation's name and its arguments as text (names as the
// UTF-8 bytes the expert received, flags as "true" or "false", numbers in decimal).
struct Call {
    std::string operation;
    std::vector<std::string> arguments;
    friend bool operator==(const Call&, const Call&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.operation << "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i)
        out << (i == 0 ? "" : ", ") << '"' << call.arguments[i] << '"';
    return out << ")";
}

// What a ScriptedExpert answers and what it saw. Counts of the experts' lives change without
// allocating, so that they stay right when memory runs out.
struct ExpertScript {
    GUID classId = kScriptedClassId;
    std::string displayName = "QV-KYL";
    std::string version = "26.3";
    std::string id = "qv-kyl";
    // The items, in the order the expert lists them; each has a bag holding its name under
    // kNameTag and every tag of itemTags.
    std::vector<std::string> items;
    std::set<uint32_t> itemTags;
    // getAllPropertyBags fails (FailException) when it comes to the item of this index.
    std::size_t failAtBag = SIZE_MAX;
    // getAttributes with deferral allowed throws RefreshPendingException.
    bool deferred = false;
    // The text of the diagnostic, the report, the token and the firmware status.
    std::string text = "all well";
    uint32_t state = kFwStateSucceeded;
    uint32_t percent = 100;
    bool done = false;
    // Called with every call once it is recorded, and with Call{"construct"} at the start of every
    // constructor (which records nothing); a test throws from it to make the call fail.
    std::function<void(const Call&)> raise;
    // What translateException answers for a qverr::Exception.
    HRESULT translation = CX_E_DEVICE_NOT_PRESENT;

    std::vector<Call> calls;
    // Made and destroyed experts, in order: +n for the n-th made, -n when it goes.
    std::array<int, 16> lives{};
    std::size_t lifeCount = 0;
    int made = 0;
    int gone = 0;

    void note(int life) noexcept
    {
        if (lifeCount < lives.size()) lives[lifeCount++] = life;
    }
    std::vector<int> lifeStory() const
    {
        return std::vector<int>(lives.begin(), lives.begin() + lifeCount);
    }
};

// The script the next expert made reads, for as long as one of these lives.
class ScriptScope {
public:
    explicit ScriptScope(ExpertScript& script) noexcept : m_outer(std::exchange(current(), &script))
    {
    }
    ~ScriptScope() { current() = m_outer; }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;

    static ExpertScript*& current() noexcept
    {
        static ExpertScript* script = nullptr;
        return script;
    }

private:
    ExpertScript* m_outer;
};

inline std::string flagText(bool flag)
{
    return flag ? "true" : "false";
}

// A bag naming the item and holding the script's tags, with one reference for the caller.
inline IcxSysPropertyBag* newItemBag(const std::string& name, const std::set<uint32_t>& tags)
{
    CQVComPtr<CcxDynamicPropertyBagObject> bag;
    if (FAILED(CcxDynamicPropertyBagObject::CreateInstance(bag))) throw std::bad_alloc();
    const Wide text(name.begin(), name.end());
    if (FAILED(bag->SetString(kNameTag, text.c_str()))) throw std::bad_alloc();
    for (const uint32_t tag : tags) {
        if (FAILED(bag->SetULong(tag, tag))) throw std::bad_alloc();
    }
    return CQVComPtr<IcxSysPropertyBag>(bag).Detach();
}

// An expert that records every call and answers from the current script. Every operation works;
// none is left unsupported.
class ScriptedExpert : public confixcpp::testing::StubExpert {
public:
    explicit ScriptedExpert(confixcpp::SyncNotificationHandler& host)
        : m_script(*ScriptScope::current()), m_host(&host)
    {
        if (m_script.raise) m_script.raise(Call{"construct", {}});
        m_serial = ++m_script.made;
        m_script.note(m_serial);
    }
    ~ScriptedExpert() override
    {
        ++m_script.gone;
        m_script.note(-m_serial);
    }

    confixcpp::SyncNotificationHandler* host() const { return m_host; }

    void getClassId(GUID& out) override
    {
        record("getClassId", {});
        out = m_script.classId;
    }
    std::string getDisplayName() override
    {
        record("getDisplayName", {});
        return m_script.displayName;
    }
    std::string getVersion() override
    {
        record("getVersion", {});
        return m_script.version;
    }
    std::string getId() override
    {
        record("getId", {});
        return m_script.id;
    }
    void getItemNames(std::vector<std::string>& names) override
    {
        record("getItemNames", {});
        names.insert(names.end(), m_script.items.begin(), m_script.items.end());
    }
    void getAllPropertyBags(std::vector<IcxSysPropertyBag*>& bags) override
    {
        record("getAllPropertyBags", {});
        for (std::size_t i = 0; i < m_script.items.size(); ++i) {
            if (i == m_script.failAtBag) CONFIXCPP_THROW(confixcpp::FailException);
            bags.reserve(bags.size() + 1);
            bags.push_back(newItemBag(m_script.items[i], m_script.itemTags));
        }
    }
    void getPropertyBag(IcxSysPropertyBag*& out, const std::string& name) override
    {
        record("getPropertyBag", {name});
        out = newItemBag(knownItem(name), m_script.itemTags);
    }
    void getAttributes(IcxSysPropertyBag*& out, const std::string& name,
                       const std::vector<uint32_t>& tags, bool allowDeferred) override
    {
        std::vector<std::string> arguments{name, flagText(allowDeferred)};
        for (const uint32_t tag : tags)
            arguments.push_back(std::to_string(tag));
        record("getAttributes", std::move(arguments));
        if (m_script.deferred && allowDeferred) CONFIXCPP_THROW(confixcpp::RefreshPendingException);
        out = newItemBag(knownItem(name), m_script.itemTags);
    }
    void startDiagnostic(const std::string& name, uint32_t value) override
    {
        record("startDiagnostic", {name, std::to_string(value)});
    }
    void runDiagnostic(const std::string& name, uint32_t flag, std::string& text) override
    {
        record("runDiagnostic", {name, std::to_string(flag)});
        text = m_script.text;
    }
    void getDiagnosticReport(const std::string& name, std::string& text) override
    {
        record("getDiagnosticReport", {name});
        text = m_script.text;
    }
    void beginFirmwareUpdate(std::string& token, const std::string& name, bool flag,
                             uint32_t value) override
    {
        record("beginFirmwareUpdate", {name, flagText(flag), std::to_string(value)});
        token = m_script.text;
    }
    void updateFirmware(const std::string& name, const std::string& token, bool flag,
                        const std::string& text, IcxSysBinaryImage* image, bool& done) override
    {
        record("updateFirmware",
               {name, token, flagText(flag), text, image != nullptr ? "image" : "no image"});
        done = m_script.done;
    }
    void updateFirmware2(const std::string& name, const std::string& token, bool flag,
                         const std::string& text, bool& done) override
    {
        record("updateFirmware2", {name, token, flagText(flag), text});
        done = m_script.done;
    }
    void firmwareCommand(const std::string& name, const std::string& text) override
    {
        record("firmwareCommand", {name, text});
    }
    // Records the state and percentage as they arrive.
    void getFirmwareUpdateStatus(const std::string& name, uint32_t& state, uint32_t& percent,
                                 std::string& text) override
    {
        record("getFirmwareUpdateStatus", {name, std::to_string(state), std::to_string(percent)});
        state = m_script.state;
        percent = m_script.percent;
        text = m_script.text;
    }

    int32_t translateException() override
    {
        try {
            throw;
        } catch (const qverr::Exception&) {
            return m_script.translation;
        }
    }

private:
    void record(const char* operation, std::vector<std::string> arguments)
    {
        m_script.calls.push_back(Call{operation, std::move(arguments)});
        if (m_script.raise) m_script.raise(m_script.calls.back());
    }

    // The name, when the script lists it; ItemNotExistException otherwise, as the cache answers.
    const std::string& knownItem(const std::string& name) const
    {
        const auto found = std::find(m_script.items.begin(), m_script.items.end(), name);
        if (found == m_script.items.end()) CONFIXCPP_THROW(confixcpp::ItemNotExistException);
        return *found;
    }

    ExpertScript& m_script;
    confixcpp::SyncNotificationHandler* m_host;
    int m_serial = 0;
};

// An expert that supports only what the framework's base gives: every operation but getId
// answers E_NOTIMPL.
class BareExpert : public confixcpp::testing::StubExpert {
public:
    explicit BareExpert(confixcpp::SyncNotificationHandler&) {}
};

template <typename T> using AdapterObject = CQVComObject<confixcpp::ExpertAdapter<T>>;

// Property bags and name enumerators that exist, whoever made them.
inline long liveBags()
{
    return CcxDynamicPropertyBagObject::LiveCount();
}
inline long liveNameLists()
{
    return CQVComObject<CcxSysEnumItemNamesSTL>::LiveCount();
}

// A new adapter over T from the export's body, as the host receives it.
template <typename T> CQVComPtr<IcxSysExpert> newAdapter()
{
    IcxSysExpert* made = nullptr;
    EXPECT_EQ(confixcpp::createExpertAdapter<T>(&made), S_OK);
    return CQVComPtr<IcxSysExpert>::Adopt(made);
}

// The face Interface of an object, asked for through QueryInterface.
template <typename Interface> CQVComPtr<Interface> faceOf(IUnknown* object)
{
    void* face = nullptr;
    EXPECT_EQ(object->QueryInterface(cxIidOf<Interface>, &face), S_OK);
    return CQVComPtr<Interface>::Adopt(static_cast<Interface*>(face));
}

// The five faces of one adapter, as a host holds them.
struct Faces {
    explicit Faces(const CQVComPtr<IcxSysExpert>& adapter)
        : expert(adapter), plugPlay(faceOf<IcxSysExpertPlugPlay>(adapter.Get())),
          diagnostic(faceOf<IcxSysExpertDiagnostic>(adapter.Get())),
          firmware(faceOf<IcxSysExpertFirmware>(adapter.Get()))
    {
    }
    // Drops every reference held.
    void release()
    {
        expert.Reset();
        plugPlay.Reset();
        diagnostic.Reset();
        firmware.Reset();
    }

    CQVComPtr<IcxSysExpert> expert;
    CQVComPtr<IcxSysExpertPlugPlay> plugPlay;
    CQVComPtr<IcxSysExpertDiagnostic> diagnostic;
    CQVComPtr<IcxSysExpertFirmware> firmware;
};

// The count of references an object holds, seen by taking one and dropping it.
inline ULONG referencesOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The common part of the host's own objects: QueryInterface for IUnknown and the one interface,
// and a count the test reads. They live on the test's stack; the last Release frees nothing.
template <typename Interface> class HostObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override
    {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != cxIidOf<Interface>) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return --m_references; }

    // The test's own reference counts.
    ULONG references() const { return m_references; }

private:
    std::atomic<ULONG> m_references{1};
};

// Receives bags; reads the name in each, and keeps the bag when told to.
class RecordingReceiver final : public HostObject<IcxSysItemReceiver> {
public:
    ~RecordingReceiver() { releaseKept(); }

    STDMETHODIMP ReceiveItemName(const OLECHAR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveItemFailure(const OLECHAR*, HRESULT) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP ReceivePropertyBag(IcxSysPropertyBag* bag) noexcept override
    {
        const qvtest::ScopedAllocationPause hostAllocates;
        BSTR name = nullptr;
        m_names.push_back(bag != nullptr && SUCCEEDED(bag->GetString(kNameTag, &name))
                              ? std::string(name, name + SysStringLen(name))
                              : std::string("?"));
        SysFreeString(name);
        if (m_keep && bag != nullptr) {
            bag->AddRef();
            m_kept.push_back(bag);
        }
        return m_answer;
    }

    void keepBags() { m_keep = true; }
    // Lets go of the bags kept so far.
    void releaseKept()
    {
        for (IcxSysPropertyBag* bag : m_kept)
            bag->Release();
        m_kept.clear();
    }
    void answer(HRESULT result) { m_answer = result; }
    const std::vector<std::string>& names() const { return m_names; }
    const std::vector<IcxSysPropertyBag*>& kept() const { return m_kept; }

private:
    bool m_keep = false;
    HRESULT m_answer = S_OK;
    std::vector<std::string> m_names;
    std::vector<IcxSysPropertyBag*> m_kept;
};

// A firmware image of a few bytes; the adapter only passes it on.
class TestImage final : public HostObject<IcxSysBinaryImage> {
public:
    STDMETHODIMP GetSize(uint64_t* size) noexcept override
    {
        if (size == nullptr) return E_POINTER;
        *size = sizeof m_bytes;
        return S_OK;
    }
    STDMETHODIMP GetData(const uint8_t** data) noexcept override
    {
        if (data == nullptr) return E_POINTER;
        *data = m_bytes;
        return S_OK;
    }

private:
    uint8_t m_bytes[4] = {1, 2, 3, 4};
};

// A pointer value no call may store: an out parameter that still holds it was left alone.
template <typename T> T* untouched()
{
    alignas(void*) static unsigned char place[sizeof(void*)];
    return reinterpret_cast<T*>(place);
}

// A host text of ASCII or of any UTF-16 units.
inline Wide hostText(const char* text)
{
    return cachetest::wide(text);
}

// A BSTR's units; frees it.
inline Wide takeText(BSTR text)
{
    Wide units(text, text + SysStringLen(text));
    SysFreeString(text);
    return units;
}

using Adapter = AdapterObject<ScriptedExpert>;

// The item name most tests address.
inline const OLECHAR* const kSlot = OLESTR("Slot2");

// An adapter over a ScriptedExpert, initialised, with the script's record cleared.
class ScriptedAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
        m_script.calls.clear();
    }

    std::vector<Call>& calls() { return m_script.calls; }

    ExpertScript m_script;
    ScriptScope m_scope{m_script};
    Faces m_faces{newAdapter<ScriptedExpert>()};
};

} // namespace adaptertest
