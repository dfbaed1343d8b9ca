/* The control interface of the simulated KYL system, for tests and tools.
 *
 * One simulated system lives in the qvkylsim library (qvkylsim.dll on Windows, libqvkylsim.so
 * elsewhere) and is shared by the four driver libraries that stand in for the real ones. At start
 * it holds the topology named by the environment variable QVKYL_SIM_TOPOLOGY (a JSON file) or,
 * without it, the built-in default: a PCIe-KX16 host card, a plain host card, a switchbox in a
 * chassis and a system controller.
 *
 * Every function may be called from any thread at any time, also while the driver libraries are
 * in use. Functions answering int32_t answer QVKYLSIM_OK or one of the QVKYLSIM_E codes. Texts
 * are NUL-terminated UTF-8. Driver functions are named by their exported names, for instance
 * "kylManager_getDeviceHandles" or "qvqpxi_waitForSessionInvalidation". */
#ifndef QVKYLSIM_CONTROL_H
#define QVKYLSIM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifndef QVKYLSIM_API
#define QVKYLSIM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QVKYLSIM_OK 0
#define QVKYLSIM_E_INVALID_ARGUMENT (-1)
#define QVKYLSIM_E_NOT_FOUND (-2)
#define QVKYLSIM_E_TOPOLOGY_REFUSED (-3)
#define QVKYLSIM_E_TIMEOUT (-4)
#define QVKYLSIM_E_UNKNOWN_FUNCTION (-5)
#define QVKYLSIM_E_NOT_APPLICABLE (-6)
#define QVKYLSIM_E_BUFFER_TOO_SMALL (-7)
#define QVKYLSIM_E_OUT_OF_MEMORY (-8)

/* How long an injected status or fault lasts. */
#define QVKYLSIM_ONCE 1
#define QVKYLSIM_ALWAYS 2

/* ---- Topology ------------------------------------------------------------------------------ */

/* Loads a topology file and watches it: while the process runs, a change of the file's time or
 * size reloads it and counts as a chassis change. A topology that cannot be read is refused: the
 * reason (file, line, column) is printed once to standard error and kept (see
 * qvkylsim_getTopologyError), the system then holds no hardware, and the answer is
 * QVKYLSIM_E_TOPOLOGY_REFUSED. The file stays watched either way. */
QVKYLSIM_API int32_t qvkylsim_loadTopologyFile(const char* path);

/* The same for a topology given as JSON text; nothing is watched. */
QVKYLSIM_API int32_t qvkylsim_loadTopologyText(const char* json);

/* The built-in default topology; nothing is watched. */
QVKYLSIM_API int32_t qvkylsim_resetTopology(void);

/* Everything back to a fresh start with the built-in default: no watched file, no injected
 * status or fault, call counts 0 and no recorded calls, no firmware events, nothing held (every
 * held call goes on), every session and handle of the four libraries forgotten (a thread blocked
 * in a chassis wait returns). */
QVKYLSIM_API int32_t qvkylsim_reset(void);

/* Why the last topology was refused, as "file:line:column: reason"; empty when it was not.
 * Copies at most size - 1 bytes and a NUL into buffer (when size is not 0) and answers the length
 * of the whole text. */
QVKYLSIM_API size_t qvkylsim_getTopologyError(char* buffer, size_t size);

/* ---- Link-manager devices ------------------------------------------------------------------ */

/* Adds a device at the end of the device list with its kind and, when name is not null, its
 * name; writes its new handle. */
QVKYLSIM_API int32_t qvkylsim_addDevice(int32_t kind, const char* name, uint32_t* handle);
QVKYLSIM_API int32_t qvkylsim_removeDevice(uint32_t handle);
/* The first device with that name. */
QVKYLSIM_API int32_t qvkylsim_findDevice(const char* name, uint32_t* handle);

/* Sets an attribute (replacing one of the other type) or removes it, so that reading it answers
 * "unavailable". */
QVKYLSIM_API int32_t qvkylsim_setDeviceAttributeI32(uint32_t handle, uint32_t attribute,
                                                    int32_t value);
QVKYLSIM_API int32_t qvkylsim_setDeviceAttributeText(uint32_t handle, uint32_t attribute,
                                                     const char* text);
QVKYLSIM_API int32_t qvkylsim_removeDeviceAttribute(uint32_t handle, uint32_t attribute);
/* Makes an attribute read as unavailable whatever the device would report otherwise (a
 * switchbox's chassis text taken from its chassis included), until it is set again. */
QVKYLSIM_API int32_t qvkylsim_makeDeviceAttributeUnavailable(uint32_t handle, uint32_t attribute);

/* The text of a chassis; a switchbox in that chassis reports it as its chassis text unless it
 * has one of its own. Does not invalidate the chassis sessions by itself. */
QVKYLSIM_API int32_t qvkylsim_setChassisText(uint32_t number, const char* text);

/* ---- Cabled-PCIe cards --------------------------------------------------------------------- */

/* Adds a card at a PCI location and writes its identifier. */
QVKYLSIM_API int32_t qvkylsim_addCabledPcieCard(uint8_t bus, uint8_t device, uint8_t function,
                                                uint16_t* id);
QVKYLSIM_API int32_t qvkylsim_removeCabledPcieCard(uint16_t id);
QVKYLSIM_API int32_t qvkylsim_findCabledPcieCard(uint8_t bus, uint8_t device, uint8_t function,
                                                 uint16_t* id);
QVKYLSIM_API int32_t qvkylsim_setCardAttributeText(uint16_t id, uint32_t attribute,
                                                   const char* text);
QVKYLSIM_API int32_t qvkylsim_setCardAttributeU32(uint16_t id, uint32_t attribute, uint32_t value);
QVKYLSIM_API int32_t qvkylsim_removeCardAttribute(uint16_t id, uint32_t attribute);

/* How loading a firmware image into the card behaves: it takes delayMs milliseconds and then
 * answers failureStatus when that is negative (the image is then not staged), or succeeds when
 * it is 0. */
QVKYLSIM_API int32_t qvkylsim_setFirmwareLoad(uint16_t id, uint32_t delayMs, int32_t failureStatus);

/* While held (hold not 0), every firmware load waits before it does anything until the hold is
 * lifted or the system is reset. A held load has been counted already (qvkylsim_waitForCallCount
 * tells that one arrived) and waits in the queue of held calls of CabledPcie_LoadFirmwareImage:
 * qvkylsim_getHeldCallCount, qvkylsim_waitForHeldCalls and qvkylsim_releaseOneCall see it, and
 * lifting this hold is qvkylsim_releaseCalls("CabledPcie_LoadFirmwareImage"). */
QVKYLSIM_API int32_t qvkylsim_holdFirmwareLoads(int32_t hold);

/* How applying the staged images behaves: it takes delayMs milliseconds and then answers
 * failureStatus when that is negative (nothing is applied and the staged images stay), or
 * succeeds when it is 0. */
QVKYLSIM_API int32_t qvkylsim_setFirmwareApply(uint16_t id, uint32_t delayMs,
                                               int32_t failureStatus);

/* What the driver was asked to do with firmware, in order: every load and every apply, with what
 * it answered, whatever made it fail (the card's failure status, an injected status, an unknown
 * card or one not open, a bad argument). A call that a reset overtook is not logged. */
#define QVKYLSIM_FIRMWARE_LOADED 1       /* an image was staged */
#define QVKYLSIM_FIRMWARE_LOAD_FAILED 2  /* a load failed */
#define QVKYLSIM_FIRMWARE_APPLIED 3      /* the staged images were applied */
#define QVKYLSIM_FIRMWARE_APPLY_FAILED 4 /* an apply failed */

typedef struct QvKylSimFirmwareEvent {
    int32_t kind;   /* QVKYLSIM_FIRMWARE_... */
    int32_t status; /* what the driver answered */
    uint16_t cardId;
    uint8_t option;      /* applied, apply failed: the option byte */
    uint32_t target;     /* loaded, load failed: the image target */
    uint32_t version;    /* loaded, load failed: the image version */
    uint64_t byteCount;  /* loaded, load failed: the image's size */
    uint32_t imageCount; /* applied: how many images were applied; apply failed: how many stay */
} QvKylSimFirmwareEvent;

QVKYLSIM_API size_t qvkylsim_getFirmwareEventCount(void);
QVKYLSIM_API int32_t qvkylsim_getFirmwareEvent(size_t index, QvKylSimFirmwareEvent* event);
/* The image bytes of a loaded or failed load (none when the load was handed no readable image).
 * With buffer null, or size smaller than the image: size becomes the image's size and the answer is
 * QVKYLSIM_E_BUFFER_TOO_SMALL (QVKYLSIM_OK for an empty image); otherwise the bytes are copied and
 * size set to their count. */
QVKYLSIM_API int32_t qvkylsim_getFirmwareEventBytes(size_t index, uint8_t* buffer, uint64_t* size);
QVKYLSIM_API void qvkylsim_clearFirmwareEvents(void);

/* ---- Chassis ------------------------------------------------------------------------------- */

/* Invalidates every open chassis session, as a chassis change does; writes how many there were
 * when count is not null. */
QVKYLSIM_API int32_t qvkylsim_invalidateChassisSessions(uint32_t* count);

/* ---- Calls --------------------------------------------------------------------------------- */

/* Makes a driver function answer status, after skipCalls calls that behave as usual, once or
 * always. A negative status makes the call fail without any effect (its outputs untouched; a
 * chassis query function sets the status in the caller's record and answers 0). A status of 0
 * or above lets the call work and replaces its answer when that is not a failure. Functions
 * that answer nothing (qvqpxi_close, qvqpxi_destroyItemContainer,
 * qvqpxi_cancelWaitForInvalidation) answer QVKYLSIM_E_NOT_APPLICABLE. */
QVKYLSIM_API int32_t qvkylsim_injectStatus(const char* function, int32_t status, uint32_t skipCalls,
                                           int32_t mode);
/* Removes the injected status of one function, or of all when function is null. */
QVKYLSIM_API int32_t qvkylsim_clearInjectedStatus(const char* function);

/* Misbehaviour within what a real library might do, acting on the function's next calls that
 * write into a caller's buffer (not on size queries):
 * - QVKYLSIM_FAULT_TEXT_WITHOUT_NUL: the text fills the whole buffer (256 bytes for the link
 *   manager, the given size otherwise) and no NUL is written;
 * - QVKYLSIM_FAULT_SIZE_GROWS: the list or text has grown by amount entries or bytes since the
 *   size query, so the fetch answers the function's buffer-too-small status and the new size;
 * - QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER: the fetch succeeds but reports a count or size amount
 *   larger than the buffer it was given (it never writes outside that buffer).
 * Functions: kylManager_getDeviceAttributeUTF8 (text), kylManager_getDeviceHandles (lists),
 * QvPciBrd_FindBridgesByPciIds, QvPciBrd_GetBridgeChildren, QvPciBrd_GetBusChildren,
 * QvPciBrd_GetRootBuses (lists), QvPciBrd_GetBridgeSlotPath (all three), CabledPcie_GetDevices
 * (lists), CabledPcie_GetAttributeUTF8 (all three); others answer QVKYLSIM_E_NOT_APPLICABLE. */
#define QVKYLSIM_FAULT_TEXT_WITHOUT_NUL 1
#define QVKYLSIM_FAULT_SIZE_GROWS 2
#define QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER 3

QVKYLSIM_API int32_t qvkylsim_injectFault(const char* function, int32_t fault, uint32_t amount,
                                          int32_t mode);
/* Removes the fault of one function, or of all when function is null. */
QVKYLSIM_API int32_t qvkylsim_clearFaults(const char* function);

/* How often a driver function was called since the last reset. */
QVKYLSIM_API int32_t qvkylsim_getCallCount(const char* function, uint64_t* count);
QVKYLSIM_API void qvkylsim_resetCallCounts(void);
/* Blocks until the function has been called at least count times, or answers
 * QVKYLSIM_E_TIMEOUT after timeoutMs milliseconds. */
QVKYLSIM_API int32_t qvkylsim_waitForCallCount(const char* function, uint64_t count,
                                               uint32_t timeoutMs);

/* ---- Calls aimed at their arguments, holds, and the record of recent calls ---------------- */

/* The arguments of a driver call that can be recorded and matched: its integer arguments (the
 * session included), in the order the function declares them. Pointers are left out, and so is
 * the status record of a chassis query function. Examples: kylManager_getDeviceAttributeI32 has
 * (session, device, attribute); CabledPcie_OpenDeviceByPciLocation (session, bus, device,
 * function); CabledPcie_LoadFirmwareImage (session, id, target, version, byteCount);
 * qvqpxi_openPXISession (options). QvPciBrd_EepromUpdate, the one function with seven, keeps its
 * first six. */
#define QVKYLSIM_MAX_ARGUMENTS 6

/* Which calls an aimed injection or hold acts on: those whose argument i equals value[i] for
 * every bit i set in mask. A mask of 0 matches every call. */
typedef struct QvKylSimArgumentMatch {
    uint32_t mask;
    uint64_t value[QVKYLSIM_MAX_ARGUMENTS];
} QvKylSimArgumentMatch;

/* qvkylsim_injectStatus aimed at the calls that match: only they count towards skipCalls and
 * show the status; other calls of the function behave as usual. A function may have several
 * aimed injections at once (at most 16); a call is given the first that matches, and the
 * function's plain injection only when none does. qvkylsim_clearInjectedStatus removes them
 * too. A null match matches every call; an injection with the same match as an earlier one
 * replaces it. A match that names an argument the function does not have, or a seventeenth
 * injection, answers QVKYLSIM_E_INVALID_ARGUMENT. */
QVKYLSIM_API int32_t qvkylsim_injectStatusWhere(const char* function,
                                                const QvKylSimArgumentMatch* match, int32_t status,
                                                uint32_t skipCalls, int32_t mode);

/* A flag for the mode of qvkylsim_injectStatus and qvkylsim_injectStatusWhere, for chassis query
 * functions only (others answer QVKYLSIM_E_NOT_APPLICABLE): with a negative status the call still
 * does its work and answers its result (an open handle) and reports the status in the caller's
 * record as well, as a library that fails late does (a call that fails by itself answers 0 and
 * reports its own failure). */
#define QVKYLSIM_KEEP_RESULT 4

/* Holds the calls of a function that match (all of them when match is null): each waits on entry,
 * before it is counted or does anything, and without holding up calls of other functions, until
 * its hold is lifted or the system is reset. A function may have several holds at once (at most
 * 16; a hold with the same match as an earlier one is not added again). A match that names an
 * argument the function does not have, or a seventeenth hold, answers
 * QVKYLSIM_E_INVALID_ARGUMENT. A call let go by a reset goes on into the fresh system. */
QVKYLSIM_API int32_t qvkylsim_holdCalls(const char* function, const QvKylSimArgumentMatch* match);
/* Lifts every hold of one function, or of all when function is null; the held calls go on. */
QVKYLSIM_API int32_t qvkylsim_releaseCalls(const char* function);
/* Lets just the longest-waiting held call of the function go on; the holds stay. Answers
 * QVKYLSIM_E_NOT_FOUND when none waits. */
QVKYLSIM_API int32_t qvkylsim_releaseOneCall(const char* function);
/* How many calls of the function wait in a hold now. */
QVKYLSIM_API int32_t qvkylsim_getHeldCallCount(const char* function, uint32_t* count);
/* Blocks until at least count calls of the function wait in a hold, or answers QVKYLSIM_E_TIMEOUT
 * after timeoutMs milliseconds. */
QVKYLSIM_API int32_t qvkylsim_waitForHeldCalls(const char* function, uint32_t count,
                                               uint32_t timeoutMs);

/* The record of one call. */
#define QVKYLSIM_RECORDED_TEXT 64
typedef struct QvKylSimCallRecord {
    uint64_t sequence; /* the call's place among the recorded calls of every function, from 1 */
    int32_t status;    /* what it answered; a chassis query function: the status it reported */
    uint32_t argumentCount; /* how many of argument[] the function has */
    uint64_t argument[QVKYLSIM_MAX_ARGUMENTS];
    char text[QVKYLSIM_RECORDED_TEXT]; /* its first text argument, cut to fit; empty when none */
} QvKylSimCallRecord;

/* The last QVKYLSIM_RECENT_CALLS calls of each function are kept, oldest first, until the call
 * counts are reset. A call is recorded when it answers, so its sequence number tells the order in
 * which calls ended (a call that waits inside, such as a chassis wait or a firmware load that
 * takes its time, ends after the calls made meanwhile). qvkylsim_getRecentCall answers
 * QVKYLSIM_E_NOT_FOUND for an index past the kept calls. */
#define QVKYLSIM_RECENT_CALLS 64
QVKYLSIM_API int32_t qvkylsim_getRecentCallCount(const char* function, uint32_t* count);
QVKYLSIM_API int32_t qvkylsim_getRecentCall(const char* function, uint32_t index,
                                            QvKylSimCallRecord* record);

/* Two functions the system calls on the calling thread, begin as a driver call starts its own
 * work and end as that work ends (before a chassis query function writes its caller's status
 * record, which grows through the caller's callback). A test that makes the code under test run
 * out of memory uses them to let the simulated libraries, whose memory is their own, allocate as
 * usual. Both null for none; only one of them null answers QVKYLSIM_E_INVALID_ARGUMENT. They
 * stay until set again: qvkylsim_reset leaves them. */
typedef void (*QvKylSimCallHook)(void);
QVKYLSIM_API int32_t qvkylsim_setDriverCallHooks(QvKylSimCallHook begin, QvKylSimCallHook end);

/* What is open now in the four libraries. */
typedef struct QvKylSimOpenCounts {
    uint32_t linkManagerSessions;
    uint32_t bridgeSessions;
    uint32_t bridgeOpens;
    uint32_t cabledPcieSessions;
    uint32_t cabledPcieDeviceOpens;
    uint32_t chassisSessions; /* distinct sessions with an open handle */
    uint32_t chassisHandles;  /* every open handle: sessions, items, containers */
} QvKylSimOpenCounts;

QVKYLSIM_API int32_t qvkylsim_getOpenCounts(QvKylSimOpenCounts* counts);

/* ---- Calls that break the driver contract ------------------------------------------------ */

/* A call that breaks the driver contract is answered as a real library might answer it (an
 * invalid-session, invalid-handle or invalid-parameter status), and recorded: a session or handle
 * that is not open or was never given out (device and bridge handles, card identifiers, chassis
 * query handles of the wrong kind), a session or handle closed while another call on it is under
 * way (a call held on entry counts), a null where the contract wants a pointer, an argument the
 * contract fixes given otherwise. A call that a reset overtook, or that names a session or handle
 * a reset forgot, is not recorded. Every breach is also written at once to standard error as
 * "qvkylsim: driver contract broken: <function>(<arguments>): <what>", unless echoing is off. A
 * reset forgets the record. */

/* How many breaches were recorded since the last reset or clear. */
QVKYLSIM_API uint64_t qvkylsim_getContractBreachCount(void);
/* The text of the breach at index, oldest first, "<function>(<arguments>): <what>", cut to size - 1
 * bytes and a NUL; QVKYLSIM_E_NOT_FOUND past the kept ones (the first 256 are kept). */
QVKYLSIM_API int32_t qvkylsim_getContractBreach(size_t index, char* buffer, size_t size);
QVKYLSIM_API void qvkylsim_clearContractBreaches(void);
/* Whether breaches are written to standard error (on at start); a reset leaves the setting. */
QVKYLSIM_API void qvkylsim_echoContractBreaches(int32_t echo);

/* ---- Replay of a capture ------------------------------------------------------------------- */

/* While the system holds a capture (QVKYL_SIM_TOPOLOGY names a capture file, or one is loaded
 * like a topology): how many driver calls since the call counts were last reset the capture does
 * not answer, that is, calls unlike every call the site's libraries answered (the function, its
 * arguments other than sessions and chassis handles, its text). Each such call is also named
 * once on standard error. 0 for a topology. */
QVKYLSIM_API int32_t qvkylsim_getUnansweredCallCount(uint64_t* count);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QVKYLSIM_CONTROL_H */
