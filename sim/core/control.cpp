// The C control interface over the simulated system.
#include "qvkylsim/control.h"

#include "driver_function.h"
#include "known_attributes.h"
#include "simulated_system.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace qvsim {
namespace {

// Runs body(system) under the system's lock; an exception answers a control failure.
template <typename Body> int32_t control(Body body) noexcept
{
    // Nothing may leave this function by exception: it is noexcept, so an escaping one would end
    // the program.
    try {
        SimulatedSystem& system = SimulatedSystem::instance();
        // Held until body has returned, so what body reads and changes is one step to the other
        // threads that take this lock.
        auto lock = system.lock();
        // Comes before body, so that body looks up its devices, cards and chassis in whatever
        // topology this leaves behind.
        system.lookAtTopologyFile();
        return body(system);
    } catch (const std::bad_alloc&) {
        // Has to stand before the catch-all, which would otherwise answer an exhausted memory as
        // an invalid argument.
        return QVKYLSIM_E_OUT_OF_MEMORY;
    } catch (...) {
        return QVKYLSIM_E_INVALID_ARGUMENT;
    }
}

// Runs body(system, function) for a named driver function.
template <typename Body> int32_t onFunction(const char* name, Body body) noexcept
{
    if (name == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    // The name is resolved before the lock is taken, so a null or unknown name is answered without
    // touching the system.
    const std::optional<DriverFunction> function = driverFunctionNamed(name);
    if (!function) return QVKYLSIM_E_UNKNOWN_FUNCTION;
    return control([&](SimulatedSystem& system) { return body(system, *function); });
}

// Runs body(system, function) for one named function, or for every function when name is null.
template <typename Body> int32_t onFunctionOrAll(const char* name, Body body) noexcept
{
    // For a named function the caller gets body's own status.
    if (name != nullptr) return onFunction(name, body);
    // For a null name the whole loop runs under one lock, so no other thread sees half the
    // functions treated. What body returns is dropped and the answer is OK, so this suits bodies
    // that have nothing to refuse. The cast needs the enumerators to run from 0 without gaps.
    return control([&](SimulatedSystem& system) {
        for (std::size_t i = 0; i < kDriverFunctionCount; ++i)
            body(system, static_cast<DriverFunction>(i));
        return QVKYLSIM_OK;
    });
}

bool validMode(int32_t mode)
{
    // An exact comparison: a mode with the keep-result flag still in it is refused here, so
    // callers that allow the flag take it out first.
    return mode == QVKYLSIM_ONCE || mode == QVKYLSIM_ALWAYS;
}

// The injection a mode of qvkylsim_injectStatus or qvkylsim_injectStatusWhere asks for, or why it
// cannot be made.
int32_t injectionOf(DriverFunction function, int32_t status, uint32_t skipCalls, int32_t mode,
                    Injection& injection)
{
    // The keep-result flag is a bit laid over the once-or-always mode. It is read first and then
    // masked out for the check of the mode.
    const bool keepResult = (mode & QVKYLSIM_KEEP_RESULT) != 0;
    if (!validMode(mode & ~QVKYLSIM_KEEP_RESULT)) return QVKYLSIM_E_INVALID_ARGUMENT;
    // A function that answers nothing has no status to replace, and keeping the result makes sense
    // just for one that answers through a record.
    const Answer answer = infoOf(function).answer;
    if (answer == Answer::Nothing || (keepResult && answer != Answer::Record))
        return QVKYLSIM_E_NOT_APPLICABLE;
    // Written on success alone; a refused request leaves the caller's injection as it was. The
    // mode has passed validMode, so the bit test has just the two modes to tell apart.
    injection = Injection{status, skipCalls, (mode & QVKYLSIM_ALWAYS) != 0, keepResult};
    return QVKYLSIM_OK;
}

// A match given by a caller, null for every call; refused when it names an argument the function
// does not have.
std::optional<QvKylSimArgumentMatch> matchOf(DriverFunction function,
                                             const QvKylSimArgumentMatch* given)
{
    // The value-initialised match has mask 0: it names no argument and so puts no condition on a
    // call.
    if (given == nullptr) return QvKylSimArgumentMatch{};
    // One bit for each argument the function has. With three arguments this is (1 << 3) - 1 = 7,
    // so mask 5 (first and third) passes and mask 8 (a fourth) is refused. The shift needs an
    // argument count below 32.
    const uint32_t arguments = (1u << infoOf(function).arguments) - 1;
    if ((given->mask & ~arguments) != 0) return std::nullopt;
    return *given;
}

// Blocks until ready(system, function) holds under the system's lock for a named function, or
// timeoutMs have passed.
template <typename Ready>
int32_t waitOnFunction(const char* name, uint32_t timeoutMs, Ready ready) noexcept
{
    if (name == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    const std::optional<DriverFunction> function = driverFunctionNamed(name);
    if (!function) return QVKYLSIM_E_UNKNOWN_FUNCTION;
    try {
        SimulatedSystem& system = SimulatedSystem::instance();
        auto lock = system.lock();
        // The wait gives up the lock while it sleeps, so driver calls can go on and make ready
        // true, and holds it again whenever ready runs. A condition that already holds returns at
        // once, and a timeout of 0 amounts to one look. Whoever changes what ready reads must
        // notify the signal, or the change may go unseen until the time is up. Ready is looked at
        // once more then, so a condition met at the last moment still counts as reached.
        const bool reached = system.signal().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                      [&] { return ready(system, *function); });
        return reached ? QVKYLSIM_OK : QVKYLSIM_E_TIMEOUT;
    } catch (...) {
        return QVKYLSIM_E_INVALID_ARGUMENT;
    }
}

// Runs body on the device with this handle, under the system's lock. The reference is good just
// inside body: devices lie in a vector, and adding or removing one can move the others.
template <typename Body> int32_t onDevice(uint32_t handle, Body body) noexcept
{
    return control([&](SimulatedSystem& system) {
        LinkDevice* device = system.topology().findDevice(handle);
        return device == nullptr ? QVKYLSIM_E_NOT_FOUND : body(*device);
    });
}

// The same for a cabled card found by its id; the reference must not outlive body here either.
template <typename Body> int32_t onCard(uint16_t id, Body body) noexcept
{
    return control([&](SimulatedSystem& system) {
        CabledPcieCard* card = system.topology().findCard(id);
        return card == nullptr ? QVKYLSIM_E_NOT_FOUND : body(*card);
    });
}

// How a card's loads or applies behave from now on; a failure status must not be positive.
int32_t setFirmwareStep(uint16_t id, FirmwareStep FirmwareBehaviour::*step,
                        const FirmwareStep& behaviour) noexcept
{
    // Zero and negative statuses pass. The check comes before the lookup, so a positive status is
    // refused even for an unknown card.
    if (behaviour.failureStatus > 0) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onCard(id, [&](CabledPcieCard& card) {
        // The member pointer picks load or apply, and the step is replaced whole. Setting a delay
        // of 200 and status 0 after a delay of 0 and status -5 therefore drops the failure too.
        card.firmware.*step = behaviour;
        return QVKYLSIM_OK;
    });
}

} // namespace
} // namespace qvsim

using namespace qvsim;

int32_t qvkylsim_loadTopologyFile(const char* path)
{
    if (path == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) { return system.loadTopologyFile(path); });
}

int32_t qvkylsim_loadTopologyText(const char* json)
{
    if (json == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) { return system.loadTopologyText(json); });
}

int32_t qvkylsim_resetTopology(void)
{
    return control([](SimulatedSystem& system) { return system.loadDefaultTopology(); });
}

int32_t qvkylsim_reset(void)
{
    return control([](SimulatedSystem& system) {
        system.reset();
        return QVKYLSIM_OK;
    });
}

// Answers the full length of the error without its NUL, whatever was copied, so a caller can ask
// with a null buffer first and then bring length + 1 bytes. A text of 40 characters and a size of
// 16 give 15 characters, a NUL and the answer 40. The text can change between two such calls, as
// each takes the lock anew.
size_t qvkylsim_getTopologyError(char* buffer, size_t size)
{
    // Stays 0 if control fails before the error is read, since its status is not passed on.
    size_t length = 0;
    control([&](SimulatedSystem& system) {
        const std::string& error = system.topologyError();
        length = error.size();
        if (buffer != nullptr && size > 0) {
            // One byte is kept back for the NUL; size is above 0 here, so the subtraction cannot
            // wrap.
            const size_t copied = std::min(length, size - 1);
            std::memcpy(buffer, error.data(), copied);
            buffer[copied] = '\0';
        }
        return QVKYLSIM_OK;
    });
    return length;
}

// Kind and name become ordinary attributes, which the attribute setters can change later. The
// caller's handle is written last, once the device is in the list, so a failure on the way leaves
// it untouched.
int32_t qvkylsim_addDevice(int32_t kind, const char* name, uint32_t* handle)
{
    if (handle == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        LinkDevice device;
        device.attributes[kLinkAttrKind] = kind;
        // A null name leaves the attribute out altogether, which differs from an empty name. The
        // string is a copy, so the caller's buffer need not outlive the call.
        if (name != nullptr) device.attributes[kLinkAttrName] = std::string(name);
        device.handle = system.newDeviceHandle();
        // The device is moved from here, so its handle is read back from the list and not from the
        // local.
        system.topology().devices.push_back(std::move(device));
        *handle = system.topology().devices.back().handle;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_removeDevice(uint32_t handle)
{
    return control([&](SimulatedSystem& system) {
        auto& devices = system.topology().devices;
        // remove_if just shifts the devices that stay to the front and returns their new end. If
        // that is the old end, nothing matched and the list is as it was; otherwise the erase
        // below cuts off the rest. Removing the same handle a second time therefore answers not
        // found.
        const auto removed =
            std::remove_if(devices.begin(), devices.end(),
                           [&](const LinkDevice& d) { return d.handle == handle; });
        if (removed == devices.end()) return QVKYLSIM_E_NOT_FOUND;
        devices.erase(removed, devices.end());
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_findDevice(const char* name, uint32_t* handle)
{
    if (name == nullptr || handle == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        // Adding a device does not check that its name is new, so among devices of one name the
        // first in the list is the answer. A device without a name is passed over, and the
        // caller's handle is left alone when none fits.
        for (const LinkDevice& device : system.topology().devices) {
            const std::string* deviceName = device.name();
            if (deviceName != nullptr && *deviceName == name) {
                *handle = device.handle;
                return QVKYLSIM_OK;
            }
        }
        return QVKYLSIM_E_NOT_FOUND;
    });
}

int32_t qvkylsim_setDeviceAttributeI32(uint32_t handle, uint32_t attribute, int32_t value)
{
    return onDevice(handle, [&](LinkDevice& device) {
        // Numbers and texts share one map, so a number set here takes the place of a text under
        // the same attribute, and the other way round in the text setter.
        device.attributes[attribute] = value;
        // Giving a value also lifts an earlier qvkylsim_makeDeviceAttributeUnavailable; without
        // this the mark would remain beside the new value.
        device.unavailable.erase(attribute);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_setDeviceAttributeText(uint32_t handle, uint32_t attribute, const char* text)
{
    if (text == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onDevice(handle, [&](LinkDevice& device) {
        device.attributes[attribute] = std::string(text);
        device.unavailable.erase(attribute);
        return QVKYLSIM_OK;
    });
}

// Takes away the value alone. A mark of unavailability on the attribute stays, and an attribute
// that has no value answers not found.
int32_t qvkylsim_removeDeviceAttribute(uint32_t handle, uint32_t attribute)
{
    return onDevice(handle, [&](LinkDevice& device) {
        return device.attributes.erase(attribute) > 0 ? QVKYLSIM_OK : QVKYLSIM_E_NOT_FOUND;
    });
}

int32_t qvkylsim_makeDeviceAttributeUnavailable(uint32_t handle, uint32_t attribute)
{
    return onDevice(handle, [&](LinkDevice& device) {
        // The stored value is kept beside the mark, and the attribute need not have one. Marking
        // twice changes nothing more; either setter takes the mark off again.
        device.unavailable.insert(attribute);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_setChassisText(uint32_t number, const char* text)
{
    if (text == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        // Chassis are not created here: a number the topology does not have is answered with not
        // found.
        Chassis* chassis = system.topology().findChassis(number);
        if (chassis == nullptr) return QVKYLSIM_E_NOT_FOUND;
        chassis->text = text;
        return QVKYLSIM_OK;
    });
}

// The bus, device and function are the key by which cards are found, so a place already taken is
// refused. A full topology gets the same status, and the caller's id is not written in either
// case.
int32_t qvkylsim_addCabledPcieCard(uint8_t bus, uint8_t device, uint8_t function, uint16_t* id)
{
    if (id == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        Topology& topology = system.topology();
        if (topology.findCardAt(bus, device, function) != nullptr ||
            topology.cards.size() >= kMaxCards)
            return QVKYLSIM_E_INVALID_ARGUMENT;
        CabledPcieCard card;
        // The id is optional in a card. It is set before the card joins the list, because the code
        // that hands out a card's id reads it without asking whether it is there.
        card.id = system.newCardId();
        card.bus = bus;
        card.device = device;
        card.function = function;
        topology.cards.push_back(std::move(card));
        *id = *topology.cards.back().id;
        return QVKYLSIM_OK;
    });
}

// Removes the card and, in each open cabled session, the entry that counts its opens. The sessions
// themselves stay open, so in qvkylsim_getOpenCounts the device opens can fall while the number of
// sessions does not.
int32_t qvkylsim_removeCabledPcieCard(uint16_t id)
{
    return control([&](SimulatedSystem& system) {
        auto& cards = system.topology().cards;
        // The comparison is between an optional and a number, so a card without an id does not
        // match.
        const auto removed = std::remove_if(cards.begin(), cards.end(),
                                            [&](const CabledPcieCard& c) { return c.id == id; });
        if (removed == cards.end()) return QVKYLSIM_E_NOT_FOUND;
        cards.erase(removed, cards.end());
        // Opens of the card end with it.
        for (auto& [session, opens] : system.cabledSessions().all())
            opens.erase(id);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_findCabledPcieCard(uint8_t bus, uint8_t device, uint8_t function, uint16_t* id)
{
    if (id == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        const CabledPcieCard* card = system.topology().findCardAt(bus, device, function);
        // The id is written on success alone, so a caller must look at the status before using it.
        if (card == nullptr) return QVKYLSIM_E_NOT_FOUND;
        *id = *card->id;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_setCardAttributeText(uint16_t id, uint32_t attribute, const char* text)
{
    if (text == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onCard(id, [&](CabledPcieCard& card) {
        // Cards keep texts and numbers in two maps, unlike devices. A text and a number can stand
        // under the same attribute, and setting one leaves the other in place.
        card.texts[attribute] = text;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_setCardAttributeU32(uint16_t id, uint32_t attribute, uint32_t value)
{
    return onCard(id, [&](CabledPcieCard& card) {
        card.numbers[attribute] = value;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_removeCardAttribute(uint16_t id, uint32_t attribute)
{
    return onCard(id, [&](CabledPcieCard& card) {
        // Adding the two counts makes both erasures run; a logical or would skip the numbers once
        // a text was found. The sum is 0 when neither map had the attribute.
        const std::size_t removed = card.texts.erase(attribute) + card.numbers.erase(attribute);
        return removed > 0 ? QVKYLSIM_OK : QVKYLSIM_E_NOT_FOUND;
    });
}

int32_t qvkylsim_setFirmwareLoad(uint16_t id, uint32_t delayMs, int32_t failureStatus)
{
    // Loads and applies are separate steps of one card, so setting this one leaves the card's
    // apply behaviour alone.
    return setFirmwareStep(id, &FirmwareBehaviour::load, FirmwareStep{delayMs, failureStatus});
}

int32_t qvkylsim_setFirmwareApply(uint16_t id, uint32_t delayMs, int32_t failureStatus)
{
    return setFirmwareStep(id, &FirmwareBehaviour::apply, FirmwareStep{delayMs, failureStatus});
}

// Any value but 0 sets the hold and 0 lifts it. qvkylsim_releaseCalls goes through the same lift,
// so naming the load function there, or passing null, ends this hold as well.
int32_t qvkylsim_holdFirmwareLoads(int32_t hold)
{
    return control([&](SimulatedSystem& system) {
        constexpr DriverFunction kLoad = DriverFunction::CabledPcie_LoadFirmwareImage;
        if (hold != 0) {
            system.holds().holdInside(kLoad);
        } else {
            system.holds().lift(kLoad);
            // Lifting alone wakes nobody. All waiters are woken, not one, because the waits of
            // waitOnFunction sleep on this signal too, and a single wake could go to one of those.
            system.signal().notify_all();
        }
        return QVKYLSIM_OK;
    });
}

size_t qvkylsim_getFirmwareEventCount(void)
{
    // A failure inside control also comes out as 0, since this function has no status to give.
    size_t count = 0;
    control([&](SimulatedSystem& system) {
        count = system.firmwareLog().size();
        return QVKYLSIM_OK;
    });
    return count;
}

int32_t qvkylsim_getFirmwareEvent(size_t index, QvKylSimFirmwareEvent* event)
{
    if (event == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        // The index is a position in the log as it stands now, so positions taken before
        // qvkylsim_clearFirmwareEvents mean nothing after it.
        if (index >= system.firmwareLog().size()) return QVKYLSIM_E_NOT_FOUND;
        *event = system.firmwareLog()[index].event;
        return QVKYLSIM_OK;
    });
}

// On entry size holds the room in the buffer, on return the number of bytes the event has. For an
// event of 3 bytes a null buffer gives size 3 and buffer too small; a second call with room for 3
// copies them and answers OK. With a null buffer the value in size is not looked at.
int32_t qvkylsim_getFirmwareEventBytes(size_t index, uint8_t* buffer, uint64_t* size)
{
    if (size == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        if (index >= system.firmwareLog().size()) return QVKYLSIM_E_NOT_FOUND;
        const std::vector<uint8_t>& bytes = system.firmwareLog()[index].bytes;
        // Has to come before the check of the buffer: an event without bytes is complete even with
        // a null buffer, which would otherwise be told that 0 bytes are too small.
        if (bytes.empty()) {
            *size = 0;
            return QVKYLSIM_OK;
        }
        // Nothing is copied in part; the caller learns the size needed and can ask again.
        if (buffer == nullptr || *size < bytes.size()) {
            *size = bytes.size();
            return QVKYLSIM_E_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        *size = bytes.size();
        return QVKYLSIM_OK;
    });
}

void qvkylsim_clearFirmwareEvents(void)
{
    control([](SimulatedSystem& system) {
        system.firmwareLog().clear();
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_invalidateChassisSessions(uint32_t* count)
{
    return control([&](SimulatedSystem& system) {
        const uint32_t invalidated = system.invalidateChassisSessions();
        // The count is optional, unlike most output pointers here: a caller that does not care
        // passes null.
        if (count != nullptr) *count = invalidated;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_injectStatus(const char* function, int32_t status, uint32_t skipCalls,
                              int32_t mode)
{
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        Injection injection;
        // An unfit mode or function is passed back with its own status before the call table is
        // touched, so injections made earlier remain.
        const int32_t refused = injectionOf(which, status, skipCalls, mode, injection);
        if (refused != QVKYLSIM_OK) return refused;
        system.calls().injectStatus(which, injection);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_injectStatusWhere(const char* function, const QvKylSimArgumentMatch* match,
                                   int32_t status, uint32_t skipCalls, int32_t mode)
{
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        Injection injection;
        const int32_t refused = injectionOf(which, status, skipCalls, mode, injection);
        if (refused != QVKYLSIM_OK) return refused;
        // Looked at after the mode, so a request wrong in both is answered for its mode.
        const std::optional<QvKylSimArgumentMatch> aimed = matchOf(which, match);
        // The order matters: the match is read just when there is one. An argument the function
        // lacks and a refusal by the call table get the same status.
        if (!aimed || !system.calls().injectStatusWhere(which, *aimed, injection))
            return QVKYLSIM_E_INVALID_ARGUMENT;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_clearInjectedStatus(const char* function)
{
    // A null name clears the statuses of all the driver functions in one go.
    return onFunctionOrAll(function, [](SimulatedSystem& system, DriverFunction which) {
        system.calls().clearStatus(which);
        return QVKYLSIM_OK;
    });
}

// Checks the request by itself first, then whether the named function can show this fault. The
// mode goes to validMode unmasked, so keep-result is no choice for faults.
int32_t qvkylsim_injectFault(const char* function, int32_t fault, uint32_t amount, int32_t mode)
{
    // The range check relies on the fault constants being numbered without gaps between these two.
    // It also keeps the shift by fault further down within bounds.
    if (!validMode(mode) || fault < QVKYLSIM_FAULT_TEXT_WITHOUT_NUL ||
        fault > QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER)
        return QVKYLSIM_E_INVALID_ARGUMENT;
    // A text without its NUL needs no amount; for the other faults an amount of 0 would change
    // nothing and is refused.
    if (fault != QVKYLSIM_FAULT_TEXT_WITHOUT_NUL && amount == 0) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        // The faults a function can show are a set of bits, numbered by the fault constants: fault
        // 2 asks for bit 1 << 2 = 4. The cast below needs the Fault enumerators to have the same
        // numbers.
        if ((infoOf(which).faults & (1u << fault)) == 0) return QVKYLSIM_E_NOT_APPLICABLE;
        system.calls().injectFault(which, ActiveFault{static_cast<Fault>(fault), amount},
                                   mode == QVKYLSIM_ALWAYS);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_clearFaults(const char* function)
{
    return onFunctionOrAll(function, [](SimulatedSystem& system, DriverFunction which) {
        system.calls().clearFault(which);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_getCallCount(const char* function, uint64_t* count)
{
    if (count == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        *count = system.calls().callCount(which);
        return QVKYLSIM_OK;
    });
}

// Clears the counters, the recent call records and the number of unanswered calls under one lock,
// so that no reader finds new counters beside old records.
void qvkylsim_resetCallCounts(void)
{
    control([](SimulatedSystem& system) {
        system.calls().resetCallCounts();
        system.recentCalls().clear();
        system.resetUnansweredCalls();
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_waitForCallCount(const char* function, uint64_t count, uint32_t timeoutMs)
{
    return waitOnFunction(function, timeoutMs, [&](SimulatedSystem& system, DriverFunction which) {
        // The count is the total since the last reset, not the calls made after the wait began.
        // After 5 calls a wait for 3 returns at once; to wait for the next call ask for 6.
        return system.calls().callCount(which) >= count;
    });
}

int32_t qvkylsim_holdCalls(const char* function, const QvKylSimArgumentMatch* match)
{
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        // A null match holds the function's calls whatever their arguments are.
        const std::optional<QvKylSimArgumentMatch> held = matchOf(which, match);
        // The first test guards the reading of the match in the second. Both a mask that does not
        // fit and a hold that add turns down are an invalid argument.
        if (!held || !system.holds().add(which, *held)) return QVKYLSIM_E_INVALID_ARGUMENT;
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_releaseCalls(const char* function)
{
    return onFunctionOrAll(function, [](SimulatedSystem& system, DriverFunction which) {
        system.holds().lift(which);
        // For a null name this runs once per function. That does no harm: a woken thread needs the
        // lock, which stays taken until the loop is done.
        system.signal().notify_all();
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_releaseOneCall(const char* function)
{
    // Null does not mean all functions here, as it does in qvkylsim_releaseCalls; it is refused.
    return onFunction(function, [](SimulatedSystem& system, DriverFunction which) {
        if (!system.holds().releaseOldest(which)) return QVKYLSIM_E_NOT_FOUND;
        // The signal cannot be aimed at the released call, so all waiters wake and look for
        // themselves whether they may go on.
        system.signal().notify_all();
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_getHeldCallCount(const char* function, uint32_t* count)
{
    if (count == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    // A snapshot: calls can arrive or leave as soon as the lock is gone. To rely on a number of
    // held calls, use qvkylsim_waitForHeldCalls.
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        *count = system.holds().heldCount(which);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_waitForHeldCalls(const char* function, uint32_t count, uint32_t timeoutMs)
{
    return waitOnFunction(function, timeoutMs, [&](SimulatedSystem& system, DriverFunction which) {
        // At least count, so calls that arrive beyond it do not make the wait fail. Releases lower
        // this number, so it can be reached and lost again before a waiter gets to look.
        return system.holds().heldCount(which) >= count;
    });
}

int32_t qvkylsim_getRecentCallCount(const char* function, uint32_t* count)
{
    if (count == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        *count = system.recentCalls().count(which);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_getRecentCall(const char* function, uint32_t index, QvKylSimCallRecord* record)
{
    if (record == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return onFunction(function, [&](SimulatedSystem& system, DriverFunction which) {
        // The pointer leads into the system's own store, so the record is copied out while the
        // lock is still held.
        const QvKylSimCallRecord* kept = system.recentCalls().at(which, index);
        if (kept == nullptr) return QVKYLSIM_E_NOT_FOUND;
        *record = *kept;
        return QVKYLSIM_OK;
    });
}

// All figures are taken under one lock and so belong to the same moment. They are gathered in a
// local and handed over at the end.
int32_t qvkylsim_getOpenCounts(QvKylSimOpenCounts* counts)
{
    if (counts == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        QvKylSimOpenCounts result{};
        result.linkManagerSessions = static_cast<uint32_t>(system.linkSessions().all().size());
        result.bridgeSessions = static_cast<uint32_t>(system.bridgeSessions().all().size());
        // Each session maps what it opened to a number of opens, and these are added up: one
        // bridge opened twice and another once make 3. A session with nothing open adds 0 here but
        // still counts as a session.
        for (const auto& [session, opens] : system.bridgeSessions().all())
            for (const auto& open : opens)
                result.bridgeOpens += open.second;
        result.cabledPcieSessions = static_cast<uint32_t>(system.cabledSessions().all().size());
        for (const auto& [session, opens] : system.cabledSessions().all())
            for (const auto& open : opens)
                result.cabledPcieDeviceOpens += open.second;
        // The chassis side keeps its own totals, so there is nothing to add up.
        result.chassisSessions = system.chassisHandles().sessionCount();
        result.chassisHandles = system.chassisHandles().handleCount();
        *counts = result;
        return QVKYLSIM_OK;
    });
}

// Counts breaches whose texts were not kept as well, so it can exceed the number that
// qvkylsim_getContractBreach can return.
uint64_t qvkylsim_getContractBreachCount(void)
{
    uint64_t count = 0;
    control([&](SimulatedSystem& system) {
        count = system.breaches().count();
        return QVKYLSIM_OK;
    });
    return count;
}

int32_t qvkylsim_getContractBreach(size_t index, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        // Null past the kept texts: after 300 breaches index 255 still has one, while index 256
        // answers not found.
        const std::string* breach = system.breaches().at(index);
        if (breach == nullptr) return QVKYLSIM_E_NOT_FOUND;
        // A long text is cut to leave room for the NUL: a size of 10 keeps 9 characters. The
        // answer is OK whether or not it was cut.
        const size_t copied = std::min(breach->size(), size - 1);
        std::memcpy(buffer, breach->data(), copied);
        buffer[copied] = '\0';
        return QVKYLSIM_OK;
    });
}

void qvkylsim_clearContractBreaches(void)
{
    control([](SimulatedSystem& system) {
        // Clears the texts and the count; the echo setting stays as it was.
        system.breaches().clear();
        return QVKYLSIM_OK;
    });
}

void qvkylsim_echoContractBreaches(int32_t echo)
{
    control([&](SimulatedSystem& system) {
        system.breaches().setEcho(echo != 0);
        return QVKYLSIM_OK;
    });
}

int32_t qvkylsim_getUnansweredCallCount(uint64_t* count)
{
    if (count == nullptr) return QVKYLSIM_E_INVALID_ARGUMENT;
    return control([&](SimulatedSystem& system) {
        *count = system.unansweredCalls();
        return QVKYLSIM_OK;
    });
}
