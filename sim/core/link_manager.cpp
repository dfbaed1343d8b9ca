// The link manager's entry points over the simulated system.
#include "buffer_answer.h"
#include "driver_call.h"
#include "entry_tables.h"
#include "known_attributes.h"

#include <cstring>

namespace qvsim {
namespace {

using namespace qvkylmgr_api;
using F = DriverFunction;

// What the fetch of a list that grew reports for the entries it gained: never a device.
constexpr uint32_t kPhantomDevice = kKylInvalidDeviceHandle;

bool knownSession(DriverCall& call, uint32_t session)
{
    return call.openSession(call.system().linkSessions(), session) != nullptr;
}

// The device a handle names, or null; a handle that was never given out breaks the contract,
// one whose device has gone since does not.
LinkDevice* deviceNamed(DriverCall& call, uint32_t handle)
{
    if (!call.system().issuedDeviceHandle(handle))
        call.breach("device handle " + hexText(handle) + " was never given out");
    return call.topology().findDevice(handle);
}

int32_t initialize(uint32_t options, uint32_t* session) noexcept
{
    return answerStatus(F::kylManager_initialize, callArguments(options), kKylManErrInternal,
                        [&](DriverCall& call) {
                            if (!call.requirePointer(session, "session"))
                                return kKylManErrInvalidParam;
                            if (options != 0) {
                                call.breach("options must be 0");
                                return kKylManErrInvalidParam;
                            }
                            *session = call.system().linkSessions().open();
                            return call.system().hardwarePresent() ? 0 : kKylManWarnUnavailable;
                        });
}

int32_t finalize(uint32_t session) noexcept
{
    return answerStatus(F::kylManager_finalize, callArguments(session), kKylManErrInternal,
                        [&](DriverCall& call) {
                            if (!knownSession(call, session)) return kKylManErrInvalidSession;
                            call.breachIfSessionBusy(session);
                            call.system().linkSessions().close(session);
                            return 0;
                        });
}

int32_t waitForNotification(uint32_t session, uintptr_t value) noexcept
{
    return answerStatus(F::kylManager_waitForNotification, callArguments(session, value),
                        kKylManErrInternal, [&](DriverCall& call) {
                            // Answers at once without waiting; value is recorded among the call's
                            // arguments but does not affect the result.
                            return knownSession(call, session) ? 0 : kKylManErrInvalidSession;
                        });
}

int32_t getDeviceHandle(uint32_t session, uintptr_t index, uintptr_t unused1, uintptr_t unused2,
                        uint32_t* handle) noexcept
{
    return answerStatus(F::kylManager_getDeviceHandle,
                        callArguments(session, index, unused1, unused2), kKylManErrInternal,
                        [&](DriverCall& call) {
                            if (!knownSession(call, session)) return kKylManErrInvalidSession;
                            if (!call.requirePointer(handle, "handle"))
                                return kKylManErrInvalidParam;
                            const auto& devices = call.topology().devices;
                            if (index >= devices.size()) return kKylManErrInvalidParam;
                            *handle = devices[index].handle;
                            return 0;
                        });
}

int32_t getDeviceHandles(uint32_t session, uint32_t* handles, uint64_t* count) noexcept
{
    return answerStatus(F::kylManager_getDeviceHandles, callArguments(session), kKylManErrInternal,
                        [&](DriverCall& call) {
                            if (!knownSession(call, session)) return kKylManErrInvalidSession;
                            if (!call.requirePointer(count, "count")) return kKylManErrInvalidParam;
                            std::vector<uint32_t> all;
                            for (const LinkDevice& device : call.topology().devices)
                                all.push_back(device.handle);
                            return answerList(call, std::move(all), handles, count,
                                              ListAnswers{kKylManErrBufferTooSmall, 0},
                                              kPhantomDevice);
                        });
}

// The attribute as the device reports it now: a switchbox in a chassis reports the chassis's
// text unless it has a chassis text of its own; one made unavailable reports nothing.
const LinkAttribute* attributeOf(DriverCall& call, LinkDevice& device, uint32_t attribute,
                                 LinkAttribute& derived)
{
    // This test comes first, so being unavailable hides the device's own value as well as the
    // chassis text it would otherwise inherit.
    if (device.unavailable.count(attribute) > 0) return nullptr;
    const auto found = device.attributes.find(attribute);
    if (found != device.attributes.end()) return &found->second;
    if (attribute == kLinkAttrChassisText && device.chassis) {
        if (const Chassis* home = call.topology().findChassis(*device.chassis)) {
            // The text is placed in the caller's variable, so the returned pointer stays valid
            // only as long as that variable does. A chassis id that finds no chassis falls through
            // to no value.
            derived = home->text;
            return &derived;
        }
    }
    return nullptr;
}

int32_t getDeviceAttributeI32(uint32_t session, uint32_t handle, uint32_t attribute,
                              int32_t* value) noexcept
{
    return answerStatus(
        F::kylManager_getDeviceAttributeI32, callArguments(session, handle, attribute),
        kKylManErrInternal, [&](DriverCall& call) {
            if (!knownSession(call, session)) return kKylManErrInvalidSession;
            if (!call.requirePointer(value, "value")) return kKylManErrInvalidParam;
            LinkDevice* device = deviceNamed(call, handle);
            if (device == nullptr) return kKylManErrInvalidParam;
            LinkAttribute derived;
            const LinkAttribute* found = attributeOf(call, *device, attribute, derived);
            const int32_t* number = found ? std::get_if<int32_t>(found) : nullptr;
            if (number == nullptr) {
                *value = -1;
                return kKylManErrAttributeUnavailable;
            }
            *value = *number;
            return 0;
        });
}

// The longest prefix of text that fits the buffer with its NUL and ends on a character
// boundary, so that a cut never leaves half a UTF-8 sequence.
std::size_t fittingLength(const std::string& text)
{
    std::size_t length = std::min<std::size_t>(text.size(), kKylTextBufferSize - 1);
    // text[length] is the first byte to be cut off. While it is a continuation byte (binary
    // 10xxxxxx) the cut would split a character, so it moves back. With 254 letters, then C3 A9
    // and more, the cut starts at 255, finds A9, moves to 254, finds the lead byte C3 and stops. A
    // text that fits whole skips this.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    return length;
}

int32_t getDeviceAttributeUTF8(uint32_t session, uint32_t handle, uint32_t attribute,
                               char* text) noexcept
{
    return answerStatus(
        F::kylManager_getDeviceAttributeUTF8, callArguments(session, handle, attribute),
        kKylManErrInternal, [&](DriverCall& call) {
            if (!knownSession(call, session)) return kKylManErrInvalidSession;
            if (!call.requirePointer(text, "text")) return kKylManErrInvalidParam;
            LinkDevice* device = deviceNamed(call, handle);
            if (device == nullptr) return kKylManErrInvalidParam;
            LinkAttribute derived;
            const LinkAttribute* found = attributeOf(call, *device, attribute, derived);
            const std::string* value = found ? std::get_if<std::string>(found) : nullptr;
            if (value == nullptr) {
                std::memcpy(text, "_", 2);
                return kKylManErrAttributeUnavailable;
            }
            const std::optional<ActiveFault> fault = call.takeFault();
            if (fault && fault->kind == Fault::TextWithoutNul) {
                // All 256 bytes hold text, none of them a NUL.
                const std::size_t length = std::min<std::size_t>(value->size(), kKylTextBufferSize);
                std::memset(text, '#', kKylTextBufferSize);
                for (std::size_t i = 0; i < length; ++i)
                    text[i] = (*value)[i] == '\0' ? '#' : (*value)[i];
                return 0;
            }
            const std::size_t length = fittingLength(*value);
            std::memcpy(text, value->data(), length);
            text[length] = '\0';
            return 0;
        });
}

// The entries are matched to the struct's members by position, so their order must follow its
// declaration; swapping two of the same signature would still compile.
constexpr QvKylSimLinkManagerEntries kEntries{
    initialize,
    finalize,
    waitForNotification,
    getDeviceHandle,
    getDeviceHandles,
    getDeviceAttributeI32,
    getDeviceAttributeUTF8,
};

} // namespace
} // namespace qvsim

// The table is a constant with static lifetime, so the pointer stays valid for the whole run and
// must not be freed.
const QvKylSimLinkManagerEntries* qvkylsim_linkManagerEntries(void)
{
    return &qvsim::kEntries;
}
