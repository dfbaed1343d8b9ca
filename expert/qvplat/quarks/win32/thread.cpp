/*
 * Starts, waits for, prioritises and names threads with Win32 and the C runtime. createThread
 * hands a heap record to runThread, which frees it and calls the routine; the caller owns the
 * returned handle and closes it with closeThreadHandle. A name is set both as the thread's
 * description, which threadDescription reads back, and by an exception for an attached debugger.
 * Naming is best effort: its failures are not reported.
 */
#include "qvplat/quarks/thread.h"

#include "local_free.h"
#include "qvplat/quarks/code_page.h"
#include "qvplat/quarks/utf8_prefix.h"
#include "thread_description.h"

#include <windows.h>

#include <process.h>

#include <memory>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// What the new thread needs to start; it frees this before it runs the routine.
struct tThreadStart {
    tThreadRoutine routine;
    void* context;
};

unsigned __stdcall runThread(void* raw)
{
    tThreadStart start;
    {
        // Copied out and freed in a scope of its own, so the record is gone before the routine
        // runs, even if the routine never returns.
        const std::unique_ptr<tThreadStart> owned(static_cast<tThreadStart*>(raw));
        start = *owned;
    }
    start.routine(start.context);
    return 0;
}

// SetThreadDescription and GetThreadDescription exist from Windows 10 on, and the MinGW headers
// of this toolchain do not declare them, so they are looked up at run time.
using tSetThreadDescription = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);
using tGetThreadDescription = HRESULT(WINAPI*)(HANDLE thread, PWSTR* description);

// Answers null where the system lacks the function, which callers must check. The handle takes no
// reference and needs none, as kernel32 stays loaded as long as the process.
template <typename tFunction> tFunction kernelFunction(const char* name) noexcept
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<tFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

// The exception debuggers have long read thread names from, with the record they expect.
constexpr DWORD kThreadNameException = 0x406D1388;
// The layout is fixed by the debuggers that read it, so neither the order nor the types of the
// fields may change.
struct tThreadNameInfo {
    DWORD type;
    LPCSTR name;
    DWORD threadId;
    DWORD flags;
};

// While installed, this sees exceptions from all threads of the process, so it passes on those
// with another code.
LONG CALLBACK continueAfterThreadName(EXCEPTION_POINTERS* pointers)
{
    return pointers->ExceptionRecord->ExceptionCode == kThreadNameException
               ? EXCEPTION_CONTINUE_EXECUTION
               : EXCEPTION_CONTINUE_SEARCH;
}

// Keeps continueAfterThreadName installed for a scope.
class tThreadNameHandler {
public:
    // The 1 puts the handler at the front of the list, ahead of those installed earlier.
    tThreadNameHandler() noexcept
        : m_handle(AddVectoredExceptionHandler(1, continueAfterThreadName))
    {
    }
    ~tThreadNameHandler()
    {
        if (m_handle != nullptr) RemoveVectoredExceptionHandler(m_handle);
    }
    tThreadNameHandler(const tThreadNameHandler&) = delete;
    tThreadNameHandler& operator=(const tThreadNameHandler&) = delete;

    bool installed() const noexcept { return m_handle != nullptr; }

private:
    PVOID m_handle;
};

// Raised only with a debugger attached, and only while our own handler is sure to continue
// execution after it: unhandled, the exception would end the process.
void tellDebugger(uint32_t threadId, const char* name) noexcept
{
    if (!IsDebuggerPresent()) return;
    // Must stay in scope until RaiseException has returned.
    const tThreadNameHandler handler;
    if (!handler.installed()) return;
    const tThreadNameInfo info = {0x1000, name, threadId, 0};
    // The record is passed as an array of pointer-sized arguments: 24 bytes / 8 = 3 in a 64-bit
    // build, 16 / 4 = 4 in a 32-bit one.
    RaiseException(kThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
}

void describeThread(HANDLE thread, const char* name) noexcept
{
    const auto setDescription = kernelFunction<tSetThreadDescription>("SetThreadDescription");
    if (setDescription == nullptr) return;
    uint32_t error = 0;
    // The first call only measures. A length of -1 includes the NUL, so "abc" gives 4 and the
    // converted text is terminated.
    const int length = multiByteToWide(kCodePageUtf8, 0, name, -1, nullptr, 0, error);
    if (length <= 0) return;
    const std::unique_ptr<tWideChar[]> wide(new (std::nothrow) tWideChar[length]);
    if (wide == nullptr) return;
    if (multiByteToWide(kCodePageUtf8, 0, name, -1, wide.get(), length, error) != length) return;
    setDescription(thread, wide.get());
}

} // namespace

// On failure the answer is null and threadId is 0.
tThreadHandle createThread(tThreadRoutine routine, void* context, uint32_t& threadId) noexcept
{
    threadId = 0;
    if (routine == nullptr) return nullptr;
    std::unique_ptr<tThreadStart> start(new (std::nothrow) tThreadStart{routine, context});
    if (start == nullptr) return nullptr;
    unsigned id = 0;
    // Used instead of CreateThread so that the C runtime sets up and frees its data for the
    // thread.
    const uintptr_t handle = _beginthreadex(nullptr, 0, runThread, start.get(), 0, &id);
    // On failure start still owns the record and frees it. Once the thread exists it may free the
    // record at any moment, so nothing here may read it again.
    if (handle == 0) return nullptr;
    start.release(); // the thread owns it now
    threadId = id;
    return reinterpret_cast<HANDLE>(handle);
}

void waitForThread(tThreadHandle handle) noexcept
{
    // Has no timeout, so a thread that waits for itself here never returns.
    if (handle != nullptr) WaitForSingleObject(handle, INFINITE);
}

void closeThreadHandle(tThreadHandle handle) noexcept
{
    if (handle != nullptr) CloseHandle(handle);
}

int threadPriority(tThreadHandle handle) noexcept
{
    static_assert(kThreadPriorityNormal == THREAD_PRIORITY_NORMAL);
    static_assert(kThreadPriorityError == THREAD_PRIORITY_ERROR_RETURN);
    if (handle == nullptr) return kThreadPriorityError;
    return GetThreadPriority(handle);
}

bool setThreadPriority(tThreadHandle handle, int priority) noexcept
{
    return handle != nullptr && SetThreadPriority(handle, priority) != FALSE;
}

void setThreadName(tThreadHandle handle, uint32_t threadId, const char* name) noexcept
{
    if (name == nullptr) return;
    // The description needs the handle and the debugger needs the id, so a null handle still
    // leaves the second way.
    if (handle != nullptr) describeThread(handle, name);
    tellDebugger(threadId, name);
}

// Gives the description as UTF-8, cut to the buffer between characters. A thread without a name
// can give true and an empty text; false means that it could not be read.
bool threadDescription(HANDLE thread, char* buffer, std::size_t size) noexcept
{
    if (buffer == nullptr || size == 0) return false;
    const auto getDescription = kernelFunction<tGetThreadDescription>("GetThreadDescription");
    if (getDescription == nullptr) return false;
    wchar_t* raw = nullptr;
    if (FAILED(getDescription(thread, &raw)) || raw == nullptr) return false;
    // The system allocated the text for the caller, and this frees it on every return below.
    const std::unique_ptr<wchar_t, tLocalFree> description(raw);

    uint32_t error = 0;
    const int length = wideToMultiByte(kCodePageUtf8, 0, description.get(), -1, nullptr, 0, error);
    if (length <= 0) return false;
    const std::unique_ptr<char[]> utf8(new (std::nothrow) char[length]);
    if (utf8 == nullptr) return false;
    if (wideToMultiByte(kCodePageUtf8, 0, description.get(), -1, utf8.get(), length, error) !=
        length)
        return false;
    copyUtf8Prefix(utf8.get(), buffer, size);
    return true;
}

bool currentThreadName(char* buffer, std::size_t size) noexcept
{
    // GetCurrentThread gives a pseudo-handle that means the calling thread and need not be closed.
    return threadDescription(GetCurrentThread(), buffer, size);
}

uint32_t currentThreadId() noexcept
{
    return GetCurrentThreadId();
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
