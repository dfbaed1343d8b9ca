/* The capture core, qvkylcap (qvkylcap.dll on Windows, libqvkylcap.so elsewhere): the one capture
 * file of the process, shared by the four recording driver libraries that sit beside it, and the
 * real driver libraries they forward to.
 *
 * A capture starts through qvkylcap_start (kylcfg capture does this before it loads the expert)
 * or, for any other host, from the environment at the first driver call: QVKYL_CAPTURE_FILE names
 * the file, QVKYL_CAPTURE_DRIVERS the directory of the real libraries and QVKYL_CAPTURE_MAX_BYTES
 * the size bound. Without a capture the recorders only forward. Every function may be called from
 * any thread; texts are NUL-terminated UTF-8. */
#ifndef QVKYLCAP_CAPTURE_H
#define QVKYLCAP_CAPTURE_H

#include <stddef.h>
#include <stdint.h>

#ifndef QVKYLCAP_API
#define QVKYLCAP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QVKYLCAP_OK 0
#define QVKYLCAP_E_INVALID_ARGUMENT (-1)
#define QVKYLCAP_E_FILE (-2)         /* the capture file cannot be created */
#define QVKYLCAP_E_ACTIVE (-3)       /* a capture has been started already */
#define QVKYLCAP_E_NOT_ACTIVE (-4)   /* no capture has been started */
#define QVKYLCAP_E_NO_LIBRARY (-5)   /* the real library cannot be found or loaded */
#define QVKYLCAP_E_DOES_NOT_FIT (-6) /* the header would outgrow the room kept for it */

/* The libraries, by number: 0 qvkylmgr, 1 qvpcibrd, 2 qvcpcie, 3 qvqpxi. */
#define QVKYLCAP_LIBRARIES 4

typedef struct QvKylCapSettings {
    const char* file;             /* the capture file, created anew */
    const char* driversDirectory; /* where the real libraries are; null or empty: the default */
    uint64_t maxBytes;            /* recording ends before the file grows past it; 0: 256 MiB */
    const char* headerMembers;    /* JSON members for the header ("a":1,"b":"x"), or null */
} QvKylCapSettings;

/* Starts the capture: creates the file and writes its header, which holds the format, the time,
 * the operating system and the program besides the members given. On failure the reason is
 * copied into reason (at most size - 1 bytes and a NUL). */
QVKYLCAP_API int32_t qvkylcap_start(const QvKylCapSettings* settings, char* reason, size_t size);

/* Writes the header anew with these members in place of those given at the start (the other
 * members stay); answers QVKYLCAP_E_DOES_NOT_FIT when it would be longer than its line. */
QVKYLCAP_API int32_t qvkylcap_rewriteHeader(const char* headerMembers);

/* Loads the real library now, from the directory of the capture or the default places, never a
 * recorder; answers QVKYLCAP_E_NO_LIBRARY with the reason when there is none to load. The
 * recorders load it on their first call otherwise. */
QVKYLCAP_API int32_t qvkylcap_loadRealLibrary(uint32_t library, char* reason, size_t size);

typedef struct QvKylCapStatistics {
    uint64_t calls[QVKYLCAP_LIBRARIES];    /* calls that went through each recorder */
    uint64_t failures[QVKYLCAP_LIBRARIES]; /* of them, those answered with a failure */
    uint64_t devices;                      /* the devices the link manager listed last */
    uint64_t lines;                        /* call lines written */
    uint64_t bytes;                        /* the file's size */
    int32_t stopped;                       /* recording stopped before the end */
    char stopReason[256];                  /* why, when it did */
} QvKylCapStatistics;

QVKYLCAP_API int32_t qvkylcap_getStatistics(QvKylCapStatistics* statistics);

/* Ends the capture: writes the summary line (the statistics and the members given, which may be
 * null) and closes the file. Calls after it are forwarded and not recorded, until a capture is
 * started again. */
QVKYLCAP_API int32_t qvkylcap_finish(const char* summaryMembers);

/* ---- For the recorders ------------------------------------------------------------------- */

/* Whether calls are recorded now; starts a capture from the environment on first use. */
QVKYLCAP_API int32_t qvkylcap_isRecording(void);

/* The real library's entry point, loading the library on first use; null when it cannot be had
 * (the reason is written at the end of the capture). */
QVKYLCAP_API void* qvkylcap_realEntry(uint32_t library, const char* function);

/* Nanoseconds of a steady clock. */
QVKYLCAP_API uint64_t qvkylcap_clock(void);

/* Appends the line of one call: body holds its "args" and "answer" members. failed counts it
 * among the failures of its library. */
QVKYLCAP_API void qvkylcap_writeCall(uint32_t function, uint64_t started, uint64_t ended,
                                     const char* body, size_t length, int32_t failed);

/* Counts a call that was not recorded (no capture, or recording stopped). */
QVKYLCAP_API void qvkylcap_countCall(uint32_t function, int32_t failed);

/* The number of devices the link manager has just listed. */
QVKYLCAP_API void qvkylcap_noteDevices(uint64_t count);

/* Recording failed inside a recorder (out of memory): it stops, and the file says why. */
QVKYLCAP_API void qvkylcap_stopRecording(const char* reason);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QVKYLCAP_CAPTURE_H */
