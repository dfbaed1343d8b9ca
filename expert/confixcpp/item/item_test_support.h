// A small item of the tests' own, for the tests of the item handle, the cache and its queries:
// it counts what is asked of it, answers the update modes and the change it is told to, and hands
// out a bag that names it and tells which instance it came from.
#pragma once

#include "confixcpp/item/item.h"
#include "confixcpp/item/item_handle.h"
#include "confixcpp/propbag/dynamic_property_bag.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxpropbag.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace itemtest {

// Tags of the bag a TestItem hands out.
inline constexpr uint32_t kNameTag = 0x101D000;
inline constexpr uint32_t kSerialTag = 0x1005000;

// Items made and destroyed, seen from any thread.
struct Lives {
    std::atomic<int> made{0};
    std::atomic<int> gone{0};
    int live() const { return made - gone; }
};

class TestItem : public confixcpp::Item {
public:
    explicit TestItem(std::string name, Lives* lives = nullptr)
        : m_name(std::move(name)), m_lives(lives), m_serial(nextSerial()++)
    {
        if (m_lives != nullptr) ++m_lives->made;
    }
    ~TestItem() override
    {
        if (m_lives != nullptr) ++m_lives->gone;
    }

    // Which instance this is: every item made gets a new serial.
    uint32_t serial() const { return m_serial; }

    // Tags whose update mode is deferred, and what UpdateAttributes answers.
    void setDeferredTags(std::set<uint32_t> tags)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_deferred = std::move(tags);
    }
    void setUpdateAnswer(bool changed) { m_updateChanges = changed; }
    // Every UpdateAttributes from now on throws after recording its tags.
    void failUpdates() { m_updateFails = true; }

    int changes() const { return m_changes; }
    int builds() const { return m_builds; }
    int updates() const { return m_updates; }
    // The tags of every UpdateAttributes call, in call order.
    std::vector<std::vector<uint32_t>> updatedTags() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_updatedTags;
    }

    uint32_t GetUpdateMode(uint32_t tag) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_deferred.count(tag) != 0 ? confixcpp::kUpdateModeDeferred
                                          : confixcpp::kUpdateModeImmediate;
    }
    void OnChanged() override { ++m_changes; }
    void BuildProperties() override { ++m_builds; }
    bool UpdateAttributes(const std::vector<uint32_t>& tags) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_updatedTags.push_back(tags);
        }
        ++m_updates;
        if (m_updateFails) throw std::runtime_error("attribute read failed");
        return m_updateChanges;
    }
    CQVComPtr<IcxSysPropertyBag> GetPropertyBag() override
    {
        CQVComPtr<CcxDynamicPropertyBagObject> bag;
        if (FAILED(CcxDynamicPropertyBagObject::CreateInstance(bag))) throw std::bad_alloc();
        const std::basic_string<OLECHAR> wide(m_name.begin(), m_name.end());
        if (FAILED(bag->SetString(kNameTag, wide.c_str())) ||
            FAILED(bag->SetULong(kSerialTag, m_serial)))
            throw std::bad_alloc();
        return CQVComPtr<IcxSysPropertyBag>(bag.Get());
    }
    std::string GetName() override { return m_name; }

    void StartDiagnostic(uint32_t) override {}
    void RunDiagnostic(uint32_t, std::string&) override {}
    void GetDiagnosticReport(std::string&) override {}
    void BeginFirmwareUpdate(std::string&, bool, uint32_t) override {}
    void UpdateFirmware(const std::string&, bool, const std::string&, IcxSysBinaryImage*,
                        bool&) override
    {
    }
    void UpdateFirmware2(const std::string&, bool, const std::string&, bool&) override {}
    void FirmwareCommand(const std::string&) override {}
    void GetFirmwareUpdateStatus(uint32_t&, uint32_t&, std::string&) override {}

private:
    static std::atomic<uint32_t>& nextSerial()
    {
        static std::atomic<uint32_t> serial{1};
        return serial;
    }

    const std::string m_name;
    Lives* const m_lives;
    const uint32_t m_serial;
    mutable std::mutex m_lock;
    std::set<uint32_t> m_deferred;
    std::vector<std::vector<uint32_t>> m_updatedTags;
    std::atomic<bool> m_updateChanges{false};
    std::atomic<bool> m_updateFails{false};
    std::atomic<int> m_changes{0};
    std::atomic<int> m_builds{0};
    std::atomic<int> m_updates{0};
};

// The name and serial a bag from TestItem::GetPropertyBag carries.
inline std::string nameInBag(IcxSysPropertyBag* bag)
{
    BSTR text = nullptr;
    if (FAILED(bag->GetString(kNameTag, &text))) return {};
    std::string name(text, text + SysStringLen(text));
    SysFreeString(text);
    return name;
}

inline uint32_t serialInBag(IcxSysPropertyBag* bag)
{
    uint32_t serial = 0;
    return SUCCEEDED(bag->GetULong(kSerialTag, &serial)) ? serial : 0;
}

} // namespace itemtest
