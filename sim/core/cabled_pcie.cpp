// The cabled-PCIe driver's entry points over the simulated system.
#include "buffer_answer.h"
#include "driver_call.h"
#include "entry_tables.h"
#include "firmware_version.h"
#include "known_attributes.h"

#include <chrono>
#include <cstring>

namespace qvsim {
namespace {

using namespace qvcpcie_api;
using F = DriverFunction;

// Larger than any firmware image of a card; a larger count is a caller's mistake.
constexpr uint64_t kMaxImageSize = 64u << 20;

// Runs body(call, opens) when session is open, with the session's device opens; after(call,
// status) sees every answer (answerStatus).
template <typename Body, typename After = NothingAfter>
int32_t inSession(DriverFunction function, const CallArguments& arguments, uint32_t session,
                  Body body, After after = {}) noexcept
{
    return answerStatus(
        function, arguments, kCabledPcieErrInternal,
        [&](DriverCall& call) -> int32_t {
            OpenCounts<uint16_t>* opens = call.openSession(call.system().cabledSessions(), session);
            if (opens == nullptr) return kCabledPcieErrInvalidSession;
            return body(call, *opens);
        },
        after);
}

// Whether a call under way works on card id in session.
bool usesCard(const InFlightMark& call, uint64_t session, uint16_t id)
{
    const CallArguments& arguments = call.arguments();
    switch (call.function()) {
    case F::CabledPcie_OpenDeviceByDeviceIdentifier:
    case F::CabledPcie_LoadFirmwareImage:
    case F::CabledPcie_GetAttributeUTF8:
    case F::CabledPcie_GetAttributeU32:
    case F::CabledPcie_SetAttributeUTF8:
    case F::CabledPcie_SetAttributeU32:
        return arguments.values[0] == session && arguments.values[1] == id;
    case F::CabledPcie_ApplyFirmware:
        return arguments.values[0] == session && arguments.values[2] == id;
    default:
        return false;
    }
}

// Runs body(call, card) for a card that is open in the session. A card that is there but not
// open in the session breaks the contract; one that has gone since it was opened does not.
template <typename Body, typename After = NothingAfter>
int32_t onOpenCard(DriverFunction function, const CallArguments& arguments, uint32_t session,
                   uint16_t id, Body body, After after = {}) noexcept
{
    return inSession(
        function, arguments, session,
        [&](DriverCall& call, OpenCounts<uint16_t>& opens) -> int32_t {
            CabledPcieCard* card = call.topology().findCard(id);
            if (card == nullptr) return kCabledPcieErrNoDevice;
            if (opens.count(id) == 0) {
                call.breach("card " + hexText(id) + " is not open in the session");
                return kCabledPcieErrDeviceNotOpen;
            }
            return body(call, *card);
        },
        after);
}

int32_t openSession(uint32_t* session) noexcept
{
    return answerStatus(F::CabledPcie_OpenSession, callArguments(), kCabledPcieErrInternal,
                        [&](DriverCall& call) {
                            if (!call.requirePointer(session, "session"))
                                return kCabledPcieErrInvalidParam;
                            *session = call.system().cabledSessions().open();
                            return 0;
                        });
}

int32_t closeSession(uint32_t session) noexcept
{
    return answerStatus(F::CabledPcie_CloseSession, callArguments(session), kCabledPcieErrInternal,
                        [&](DriverCall& call) {
                            if (call.openSession(call.system().cabledSessions(), session) ==
                                nullptr)
                                return kCabledPcieErrInvalidSession;
                            call.breachIfSessionBusy(session);
                            call.system().cabledSessions().close(session);
                            return 0;
                        });
}

int32_t getDevices(uint32_t session, uint16_t* ids, uint32_t* count) noexcept
{
    return inSession(F::CabledPcie_GetDevices, callArguments(session), session,
                     [&](DriverCall& call, auto&) {
                         if (!call.requirePointer(count, "count"))
                             return kCabledPcieErrInvalidParam;
                         std::vector<uint16_t> all;
                         for (const CabledPcieCard& card : call.topology().cards)
                             all.push_back(*card.id);
                         return answerList(call, std::move(all), ids, count,
                                           ListAnswers{kCabledPcieErrBufferTooSmall,
                                                       kCabledPcieErrBufferTooSmall},
                                           uint16_t{0xFFFF});
                     });
}

int32_t openDeviceByPciLocation(uint32_t session, uint8_t bus, uint8_t device, uint8_t function,
                                uint16_t* id) noexcept
{
    return inSession(
        F::CabledPcie_OpenDeviceByPciLocation, callArguments(session, bus, device, function),
        session, [&](DriverCall& call, OpenCounts<uint16_t>& opens) {
            if (!call.requirePointer(id, "id")) return kCabledPcieErrInvalidParam;
            const CabledPcieCard* card = call.topology().findCardAt(bus, device, function);
            if (card == nullptr) return kCabledPcieErrNoDevice;
            ++opens[*card->id];
            *id = *card->id;
            return 0;
        });
}

int32_t openDeviceByDeviceIdentifier(uint32_t session, uint16_t id) noexcept
{
    return inSession(F::CabledPcie_OpenDeviceByDeviceIdentifier, callArguments(session, id),
                     session, [&](DriverCall& call, OpenCounts<uint16_t>& opens) {
                         // The card must exist before it is counted: the subscript below would
                         // make an entry for any number.
                         if (call.topology().findCard(id) == nullptr) return kCabledPcieErrNoDevice;
                         ++opens[id];
                         return 0;
                     });
}

int32_t closeDevice(uint32_t session, uint16_t id) noexcept
{
    return inSession(F::CabledPcie_CloseDevice, callArguments(session, id), session,
                     [&](DriverCall& call, OpenCounts<uint16_t>& opens) {
                         const auto open = opens.find(id);
                         if (open == opens.end()) {
                             // Opens of a card that has gone went with it.
                             if (call.topology().findCard(id) != nullptr)
                                 call.breach("card " + hexText(id) + " is not open in the session");
                             return kCabledPcieErrDeviceNotOpen;
                         }
                         if (open->second == 1)
                             call.breachIfBusy("card", id, [&](const InFlightMark& other) {
                                 return usesCard(other, session, id);
                             });
                         if (--open->second == 0) opens.erase(open);
                         return 0;
                     });
}

// Firmware work takes its time without holding the lock, so the other threads of the process
// keep working. Answers false when a reset came meanwhile, which cuts the wait short.
bool takeTime(DriverCall& call, uint32_t delayMs)
{
    // The predicate turns away wakeups that are not a reset, so the full delay passes unless one
    // comes. With a delay of 0 the lock is not given up here at all.
    if (delayMs > 0)
        call.system().signal().wait_for(call.lock(), std::chrono::milliseconds(delayMs),
                                        [&] { return call.resetSinceStart(); });
    // Asked also when there was no delay, as the caller may have waited elsewhere before this.
    return !call.resetSinceStart();
}

// The card again after the lock was given up: it, its open or the session may have gone meanwhile.
int32_t findStillOpen(DriverCall& call, uint32_t session, uint16_t id, CabledPcieCard*& card)
{
    // Looked up anew because pointers taken before the wait may lead to entries that have since
    // been removed.
    OpenCounts<uint16_t>* opens = call.system().cabledSessions().find(session);
    card = call.topology().findCard(id);
    // A session closed during the wait answers no device here, not invalid session as it would at
    // the start of a call.
    if (opens == nullptr || card == nullptr) return kCabledPcieErrNoDevice;
    return opens->count(id) > 0 ? 0 : kCabledPcieErrDeviceNotOpen;
}

// What a firmware call of a card answered: done when it worked, failed otherwise.
QvKylSimFirmwareEvent firmwareEvent(int32_t status, int32_t done, int32_t failed, uint16_t id)
{
    // Value-initialised, so fields that one kind of event does not set, such as the option of a
    // load, stay zero.
    QvKylSimFirmwareEvent event{};
    // Only a negative status counts as failure; 0 is done.
    event.kind = status < 0 ? failed : done;
    event.status = status;
    event.cardId = id;
    return event;
}

// Every firmware call is logged with what it answered, whatever made it fail, unless a reset
// came meanwhile: the log then belongs to the fresh system.
void logFirmware(DriverCall& call, const QvKylSimFirmwareEvent& event, std::vector<uint8_t> bytes)
{
    if (!call.resetSinceStart()) call.system().firmwareLog().push_back({event, std::move(bytes)});
}

int32_t loadFirmwareImage(uint32_t session, uint16_t id, uint32_t target, uint32_t version,
                          const uint8_t* image, uint64_t byteCount) noexcept
{
    const bool readable = (image != nullptr || byteCount == 0) && byteCount <= kMaxImageSize;
    const auto logLoad = [&](DriverCall& call, int32_t status) {
        QvKylSimFirmwareEvent event =
            firmwareEvent(status, QVKYLSIM_FIRMWARE_LOADED, QVKYLSIM_FIRMWARE_LOAD_FAILED, id);
        event.target = target;
        event.version = version;
        event.byteCount = byteCount;
        std::vector<uint8_t> bytes;
        if (readable && image != nullptr) bytes.assign(image, image + byteCount);
        logFirmware(call, event, std::move(bytes));
    };
    return onOpenCard(
        F::CabledPcie_LoadFirmwareImage, callArguments(session, id, target, version, byteCount),
        session, id,
        [&](DriverCall& call, CabledPcieCard& card) -> int32_t {
            if (byteCount > 0 && !call.requirePointer(image, "image"))
                return kCabledPcieErrInvalidParam;
            if (!readable) return kCabledPcieErrInvalidParam;
            const FirmwareBehaviour behaviour = card.firmware;
            call.system().holds().waitInsideWhileHeld(F::CabledPcie_LoadFirmwareImage, call.lock(),
                                                      call.system().signal());
            if (!takeTime(call, behaviour.load.delayMs)) return kCabledPcieErrNoDevice;
            CabledPcieCard* loaded = nullptr;
            if (const int32_t gone = findStillOpen(call, session, id, loaded); gone != 0)
                return gone;
            if (behaviour.load.failureStatus < 0) return behaviour.load.failureStatus;
            loaded->staged.push_back({target, version});
            return 0;
        },
        logLoad);
}

// Commits every image staged on the card and empties the list. Like a load it may wait, and it
// looks at the card again before changing anything. The option is only recorded and does not
// change the outcome.
int32_t applyFirmware(uint32_t session, uint8_t option, uint16_t id) noexcept
{
    // How many images the card held staged when the apply ended.
    const auto stagedCount = [&](DriverCall& call) {
        // Looked up by identifier because the log is written after the body, when its references
        // may no longer hold. A card that is gone counts as 0 images.
        const CabledPcieCard* card = call.topology().findCard(id);
        return card != nullptr ? static_cast<uint32_t>(card->staged.size()) : 0u;
    };
    std::optional<uint32_t> applied; // the images committed by a successful apply
    const auto logApply = [&](DriverCall& call, int32_t status) {
        QvKylSimFirmwareEvent event =
            firmwareEvent(status, QVKYLSIM_FIRMWARE_APPLIED, QVKYLSIM_FIRMWARE_APPLY_FAILED, id);
        event.option = option;
        // A success has already emptied the list, so the number saved in applied is used; a
        // failure counts what is still staged. With two images staged, both outcomes log 2.
        event.imageCount = applied.value_or(stagedCount(call));
        logFirmware(call, event, {});
    };
    return onOpenCard(
        F::CabledPcie_ApplyFirmware, callArguments(session, option, id), session, id,
        [&](DriverCall& call, CabledPcieCard& card) -> int32_t {
            // Checked before the wait, so an apply with nothing to do fails at once.
            if (card.staged.empty()) return kCabledPcieErrNothingStaged;
            // Copied for the same reason as in loadFirmwareImage: the wait may make card invalid.
            const FirmwareBehaviour behaviour = card.firmware;
            if (!takeTime(call, behaviour.apply.delayMs)) return kCabledPcieErrNoDevice;
            CabledPcieCard* target = nullptr;
            if (const int32_t gone = findStillOpen(call, session, id, target); gone != 0)
                return gone;
            // Another apply may have committed the images meanwhile.
            if (target->staged.empty()) return kCabledPcieErrNothingStaged;
            // A set failure leaves the list as it was, so the images can be applied by a later
            // call.
            if (behaviour.apply.failureStatus < 0) return behaviour.apply.failureStatus;
            // Read from the card as it is now, unlike the delay and the failure, which come from
            // the copy made before the wait.
            if (target->firmware.applySetsVersion) {
                // The first staged image gives the version. With versions 7 and 9 staged in that
                // order, the text is made from 7. The list is known not to be empty here, which
                // front() requires.
                target->texts[kCardAttrFirmwareVersion] =
                    firmwareVersionText(target->staged.front().version);
                // Must follow the change of the text, as it is given the card with its new
                // version.
                call.system().keepFirmwareVersion(*target);
            }
            // Must come before the clear, which would make the count 0.
            applied = static_cast<uint32_t>(target->staged.size());
            target->staged.clear();
            return 0;
        },
        logApply);
}

int32_t getAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute, char* buffer,
                         uint64_t* size) noexcept
{
    return onOpenCard(F::CabledPcie_GetAttributeUTF8, callArguments(session, id, attribute),
                      session, id, [&](DriverCall& call, CabledPcieCard& card) {
                          if (!call.requirePointer(size, "size")) return kCabledPcieErrInvalidParam;
                          const auto found = card.texts.find(attribute);
                          if (found == card.texts.end()) return kCabledPcieErrAttributeUnavailable;
                          return answerSizedText(call, found->second, buffer, size,
                                                 kCabledPcieErrBufferTooSmall);
                      });
}

int32_t getAttributeU32(uint32_t session, uint16_t id, uint32_t attribute, uint32_t* value) noexcept
{
    return onOpenCard(F::CabledPcie_GetAttributeU32, callArguments(session, id, attribute), session,
                      id, [&](DriverCall& call, CabledPcieCard& card) {
                          if (!call.requirePointer(value, "value"))
                              return kCabledPcieErrInvalidParam;
                          const auto found = card.numbers.find(attribute);
                          if (found == card.numbers.end())
                              return kCabledPcieErrAttributeUnavailable;
                          *value = found->second;
                          return 0;
                      });
}

int32_t setAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute, const char* text,
                         uint64_t byteCount) noexcept
{
    return onOpenCard(F::CabledPcie_SetAttributeUTF8,
                      callArguments(session, id, attribute, byteCount).withText(text, byteCount),
                      session, id, [&](DriverCall& call, CabledPcieCard& card) {
                          if (!call.requirePointer(text, "text")) return kCabledPcieErrInvalidParam;
                          if (byteCount == 0) return kCabledPcieErrInvalidParam;
                          // Nothing past byteCount is read; the text must end inside it.
                          const void* end =
                              std::memchr(text, '\0', static_cast<std::size_t>(byteCount));
                          if (end == nullptr) return kCabledPcieErrInvalidParam;
                          card.texts[attribute] = std::string(text, static_cast<const char*>(end));
                          return 0;
                      });
}

int32_t setAttributeU32(uint32_t session, uint16_t id, uint32_t attribute, uint32_t value) noexcept
{
    // The number belongs to the card, not to the session, so it outlives the open it was set
    // through.
    return onOpenCard(F::CabledPcie_SetAttributeU32, callArguments(session, id, attribute, value),
                      session, id, [&](DriverCall&, CabledPcieCard& card) {
                          // Creates the attribute if it is new, after which getAttributeU32 finds
                          // it.
                          card.numbers[attribute] = value;
                          return 0;
                      });
}

// Filled by position, so the order must follow the struct's fields. openDeviceByDeviceIdentifier
// and closeDevice share a signature, and swapping them would compile.
constexpr QvKylSimCabledPcieEntries kEntries{
    openSession,
    closeSession,
    getDevices,
    openDeviceByPciLocation,
    openDeviceByDeviceIdentifier,
    closeDevice,
    loadFirmwareImage,
    applyFirmware,
    getAttributeUTF8,
    getAttributeU32,
    setAttributeUTF8,
    setAttributeU32,
};

} // namespace
} // namespace qvsim

// Points to a constant table with static storage: it can be kept for as long as the program runs
// and is not the caller's to free.
const QvKylSimCabledPcieEntries* qvkylsim_cabledPcieEntries(void)
{
    return &qvsim::kEntries;
}
