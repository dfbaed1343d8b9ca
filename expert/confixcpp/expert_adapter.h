// confixcpp::ExpertAdapter<T>: the object a host holds, instantiated as
// CQVComObject<ExpertAdapter<T>> (create_expert_adapter.h makes it). It answers the five host
// faces, owns the expert T that Initialize builds over the adapter's synchronous notification
// handler, and forwards every operation to it, turning the host's UTF-16 text into the expert's
// UTF-8 and back.
//
// Every operation checks its pointer arguments first and then runs its body in one guard that
// answers toResult for whatever the body throws, so no exception reaches the host. The adapter has
// no lock of its own: the reference count is atomic, the sink changes only under the handler's
// lock, and the expert protects itself. Initialize and Shutdown replace the expert without a lock;
// the host must not run them alongside other operations of the same adapter. A forwarding
// operation called while there is no expert answers E_UNEXPECTED.
//
// The host's objects are called on the expert's own threads (the sink on a task-queue thread, an
// image of a firmware package on the update thread), which the expert joins as it goes. Every
// thread the expert starts while it serves a call of this adapter works for the adapter
// (thread_owner.h). So on such a thread Initialize and Shutdown answer E_UNEXPECTED and destroy
// nothing, and a last Release there clears the sink at once and leaves the rest of the tear-down
// to a thread of its own, which keeps the library loaded until it is done.
#pragma once

#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/com_object.h"
#include "confixcpp/com_object_root.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/com_reference_list.h"
#include "confixcpp/com_thread_model.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/expert.h"
#include "confixcpp/hresult_exception.h"
#include "confixcpp/interface_map.h"
#include "confixcpp/propbag/cqv_bstr.h"
#include "confixcpp/propbag/enum_item_names.h"
#include "confixcpp/to_result.h"
#include "qv/dsc/utf8_conversion.h"
#include "qv/dsc/wide_char.h"
#include "qvplat/protons/thread/thread_owner.h"
#include "qvplat/quarks/module_holding_thread.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxexpert.h>
#include <qvkylcfe/cxhostobjects.h>
#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxresult.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace confixcpp {

template <typename T>
class ExpertAdapter : public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS>,
                      public IcxSysExpert,
                      public IcxSysExpertPlugPlay,
                      public IcxSysExpertDiagnostic,
                      public IcxSysExpertFirmware {
    static_assert(std::is_base_of_v<Expert, T>, "the adapter forwards to a confixcpp::Expert");

public:
    // IUnknown is answered with the main face, and so is IcxSysExpertInfo, which it extends.
    using InterfaceMap = CQVComInterfaceMap<
        CQVComInterface<IcxSysExpert>, CQVComInterfaceId<&IID_IcxSysExpertInfo, IcxSysExpert>,
        CQVComInterface<IcxSysExpertPlugPlay>, CQVComInterface<IcxSysExpertDiagnostic>,
        CQVComInterface<IcxSysExpertFirmware>>;

    // IcxSysExpertInfo.

    STDMETHODIMP GetClassId(GUID* classId) noexcept override
    {
        if (classId == nullptr) return E_POINTER;
        return guarded([&] {
            expert().getClassId(*classId);
            return S_OK;
        });
    }

    // The display name and the version are fetched and converted before their out pointer is
    // looked at.
    STDMETHODIMP GetDisplayName(BSTR* name) noexcept override
    {
        return guarded([&] { return handOut(expert().getDisplayName(), name); });
    }

    STDMETHODIMP GetVersion(BSTR* version) noexcept override
    {
        return guarded([&] { return handOut(expert().getVersion(), version); });
    }

    STDMETHODIMP GetId(BSTR* id) noexcept override
    {
        if (id == nullptr) return E_POINTER;
        return guarded([&] { return handOut(expert().getId(), id); });
    }

    // IcxSysExpert.

    STDMETHODIMP Initialize() noexcept override
    {
        if (onOwnThread()) return E_UNEXPECTED;
        return guarded([&] {
            auto fresh = std::make_unique<T>(m_handler);
            // Only a complete new expert replaces the old one, which goes after it: for a moment
            // both exist. A constructor that fails leaves the old one serving.
            const std::unique_ptr<T> previous = std::exchange(m_expert, std::move(fresh));
            return S_OK;
        });
    }

    STDMETHODIMP Shutdown() noexcept override
    {
        if (onOwnThread()) return E_UNEXPECTED;
        tearDown();
        return S_OK;
    }

    STDMETHODIMP GetAllItemPropertyBags(IcxSysItemReceiver* receiver) noexcept override
    {
        if (receiver == nullptr) return E_POINTER;
        return guarded([&] {
            // Holds every bag the expert appends, also when it fails part-way; the receiver sees
            // bags only once all of them are there.
            CQVComReferenceList<IcxSysPropertyBag> bags;
            expert().getAllPropertyBags(bags.Receive());
            for (IcxSysPropertyBag* bag : bags)
                static_cast<void>(receiver->ReceivePropertyBag(bag));
            return bags.empty() ? S_FALSE : S_OK;
        });
    }

    // The filter is reserved by the host contract and not used. Without names, out is left as
    // the caller set it.
    STDMETHODIMP EnumItemNames(IcxSysEnumStringList** names, uint32_t filter) noexcept override
    {
        static_cast<void>(filter);
        if (names == nullptr) return E_POINTER;
        return guarded([&] {
            std::vector<std::string> found;
            expert().getItemNames(found);
            if (found.empty()) return S_FALSE;
            *names = makeItemNameEnumerator(found).Detach();
            return S_OK;
        });
    }

    STDMETHODIMP GetItemPropertyBag(const OLECHAR* name, IcxSysPropertyBag** bag) noexcept override
    {
        if (name == nullptr || bag == nullptr) return E_POINTER;
        *bag = nullptr;
        return guarded([&] {
            const std::string item = qv::dsc::toUtf8(name);
            CQVComPtr<IcxSysPropertyBag> found;
            expert().getPropertyBag(*found.Put(), item);
            *bag = found.Detach();
            return S_OK;
        });
    }

    // The bag is handed out whenever the expert yields one, also with CX_E_NOT_FOUND.
    STDMETHODIMP GetItemAttributes(const OLECHAR* name, uint32_t count, const uint32_t* tags,
                                   BOOL allowDeferred, IcxSysPropertyBag** bag) noexcept override
    {
        if (name == nullptr || tags == nullptr || bag == nullptr) return E_POINTER;
        *bag = nullptr;
        return guarded([&] {
            const std::vector<uint32_t> wanted(tags, tags + count);
            const std::string item = qv::dsc::toUtf8(name);
            CQVComPtr<IcxSysPropertyBag> found;
            expert().getAttributes(*found.Put(), item, wanted, allowDeferred != FALSE);
            if (!found) CONFIXCPP_THROW(UnexpectedException);
            std::size_t present = 0;
            for (const uint32_t tag : wanted) {
                if (found->HasTag(tag) == S_OK) ++present;
            }
            *bag = found.Detach();
            if (present == wanted.size()) return S_OK;
            return present == 0 ? CX_E_NOT_FOUND : S_FALSE;
        });
    }

    // IcxSysExpertPlugPlay.

    STDMETHODIMP SetNotificationSink(IcxSysNotificationSink* sink) noexcept override
    {
        m_handler.SetSink(sink);
        return S_OK;
    }

    // IcxSysExpertDiagnostic.

    STDMETHODIMP StartDiagnostic(const OLECHAR* name, uint32_t value) noexcept override
    {
        if (name == nullptr) return E_POINTER;
        return guarded([&] {
            expert().startDiagnostic(qv::dsc::toUtf8(name), value);
            return S_OK;
        });
    }

    STDMETHODIMP RunDiagnostic(const OLECHAR* name, uint32_t flag, BSTR* text) noexcept override
    {
        if (name == nullptr) return E_POINTER;
        return guarded([&] {
            const std::string item = qv::dsc::toUtf8(name);
            std::string report;
            HRESULT answer = S_OK;
            if (!runDiagnosticWithFlag(item, flag, report)) {
                expert().runDiagnostic(item, 0, report);
                answer = CX_S_DIAG_FLAG_IGNORED;
            }
            if (text != nullptr) *text = hostText(report).Detach();
            return answer;
        });
    }

    STDMETHODIMP GetDiagnosticReport(const OLECHAR* name, BSTR* report) noexcept override
    {
        if (name == nullptr) return E_POINTER;
        return guarded([&] {
            std::string text;
            expert().getDiagnosticReport(qv::dsc::toUtf8(name), text);
            if (report != nullptr) *report = hostText(text).Detach();
            return S_OK;
        });
    }

    // IcxSysExpertFirmware.

    STDMETHODIMP BeginFirmwareUpdate(const OLECHAR* name, BOOL flag, uint32_t value,
                                     BSTR* token) noexcept override
    {
        if (name == nullptr || token == nullptr) return E_POINTER;
        return guarded([&] {
            std::string issued;
            expert().beginFirmwareUpdate(issued, qv::dsc::toUtf8(name), flag != FALSE, value);
            *token = hostText(issued).Detach();
            return S_OK;
        });
    }

    STDMETHODIMP UpdateFirmware(const OLECHAR* name, const OLECHAR* token, BOOL force,
                                const OLECHAR* text, IcxSysBinaryImage* image) noexcept override
    {
        if (image == nullptr || name == nullptr || token == nullptr || text == nullptr)
            return E_POINTER;
        return guarded([&] {
            // The call's own reference, whatever the host does with the image meanwhile.
            const CQVComPtr<IcxSysBinaryImage> held(image);
            const std::string item = qv::dsc::toUtf8(name);
            const std::string issued = qv::dsc::toUtf8(token);
            const std::string note = qv::dsc::toUtf8(text);
            bool done = false;
            expert().updateFirmware(item, issued, force != FALSE, note, held.Get(), done);
            return done ? S_FALSE : S_OK;
        });
    }

    STDMETHODIMP UpdateFirmware2(const OLECHAR* name, const OLECHAR* token, BOOL force,
                                 const OLECHAR* text) noexcept override
    {
        if (name == nullptr || token == nullptr || text == nullptr) return E_POINTER;
        return guarded([&] {
            const std::string item = qv::dsc::toUtf8(name);
            const std::string issued = qv::dsc::toUtf8(token);
            const std::string note = qv::dsc::toUtf8(text);
            bool done = false;
            expert().updateFirmware2(item, issued, force != FALSE, note, done);
            return done ? S_FALSE : S_OK;
        });
    }

    STDMETHODIMP FirmwareCommand(const OLECHAR* name, const OLECHAR* command) noexcept override
    {
        if (name == nullptr || command == nullptr) return E_POINTER;
        return guarded([&] {
            const std::string item = qv::dsc::toUtf8(name);
            expert().firmwareCommand(item, qv::dsc::toUtf8(command));
            return S_OK;
        });
    }

    // The state is stored on success; the percentage and the text only where asked for.
    STDMETHODIMP GetFirmwareUpdateStatus(const OLECHAR* name, uint32_t* state, uint32_t* percent,
                                         BSTR* text) noexcept override
    {
        if (state == nullptr || name == nullptr) return E_POINTER;
        return guarded([&] {
            uint32_t current = 0;
            uint32_t done = kFwPercentUnknown;
            std::string report;
            expert().getFirmwareUpdateStatus(qv::dsc::toUtf8(name), current, done, report);
            CqvBStr reportText;
            if (text != nullptr) reportText = hostText(report);
            *state = current;
            if (percent != nullptr) *percent = done;
            if (text != nullptr) *text = reportText.Detach();
            return S_OK;
        });
    }

    // Hooks of the object root, run by CQVComObject once the last reference is gone.

    // Decides where the tear-down runs. On a thread of the expert's the expert cannot go (its
    // destruction joins that very thread), so a thread of its own runs it, holding the library
    // loaded, since the host may unload it as soon as its last Release returns. If no such thread
    // can be had, the adapter and its expert stay: better kept than deadlocked. Either way the
    // sink is cleared at once, here (the handler's lock is recursive, and a delivery in progress
    // keeps its own reference to the sink): no notice queued behind this one reaches the host
    // from an object it has let go of, nor names it as their source.
    bool DestroyElsewhere(Destroyer destroy, void* object) noexcept
    {
        if (!onOwnThread()) return false;
        m_handler.ClearSink();
        static_cast<void>(
            nQvKylConfixExpert_15_0::nQVPLAT000::quarks::startModuleHoldingThread(destroy, object));
        return true;
    }

    // While the object is still whole: a notice drained while the expert goes must not reach a
    // sink with a face of an object in the middle of its destruction.
    void FinalRelease() noexcept { tearDown(); }

protected:
    ExpertAdapter() noexcept : m_handler(static_cast<IcxSysExpert*>(this)) {}
    ~ExpertAdapter() = default;

private:
    // The body's answer, or toResult for what it throws (asking the expert there is, if any).
    // Threads the expert starts meanwhile work for this adapter.
    template <typename Body> HRESULT guarded(Body&& body) noexcept
    {
        const nQvKylConfixExpert_15_0::nQVPLAT000::tThreadOwnerScope serving(this);
        try {
            return body();
        } catch (...) {
            return toResult(m_expert.get());
        }
    }

    // Whether the calling thread is one the expert started, and joins as it goes.
    bool onOwnThread() const noexcept
    {
        return nQvKylConfixExpert_15_0::nQVPLAT000::ownerOfCallingThread() == this;
    }

    // The expert the forwarding operations call; UnexpectedException while there is none.
    Expert& expert()
    {
        if (m_expert == nullptr) CONFIXCPP_THROW(UnexpectedException);
        return *m_expert;
    }

    // The sink is cleared first, under the handler's lock, so that a delivery in progress ends
    // before the expert goes and no later one reaches the host.
    void tearDown() noexcept
    {
        m_handler.ClearSink();
        m_expert.reset();
    }

    // The expert's UTF-8 text as a BSTR for the host. Throws the qv::dsc exception for text that
    // is not UTF-8 by the strict rules, std::bad_alloc when memory runs out.
    static CqvBStr hostText(const std::string& text)
    {
        const qv::dsc::tWideString wide = qv::dsc::toWide(text);
        return CqvBStr(wide.c_str());
    }

    // Converts text, then answers E_POINTER for a null out or hands it out.
    static HRESULT handOut(const std::string& text, BSTR* out)
    {
        const qv::dsc::tWideString wide = qv::dsc::toWide(text);
        if (out == nullptr) return E_POINTER;
        *out = CqvBStr(wide.c_str()).Detach();
        return S_OK;
    }

    // Runs the item's diagnostic with the flag. False when it failed only because the item runs
    // nothing but the plain diagnostic (CX_E_DIAG_UNSUPPORTED for a nonzero flag), which the
    // caller then runs instead; every other failure leaves.
    bool runDiagnosticWithFlag(const std::string& item, uint32_t flag, std::string& report)
    {
        try {
            expert().runDiagnostic(item, flag, report);
            return true;
        } catch (const HResultException& e) {
            if (flag == 0 || e.code() != CX_E_DIAG_UNSUPPORTED) throw;
        } catch (long result) {
            if (flag == 0 || static_cast<HRESULT>(result) != CX_E_DIAG_UNSUPPORTED) throw;
        }
        return false;
    }

    SyncNotificationHandler m_handler;
    std::unique_ptr<T> m_expert; // null before Initialize and after Shutdown
};

} // namespace confixcpp
