// The COM-style base types for platforms other than Windows (included by cxbase.h only).
//
// Memory from the task allocator and BSTRs come from the C++ free store; both carry a small
// header in front of the caller's bytes (the block size, and for a BSTR its byte length), so that
// reallocation and SysStringLen need no other bookkeeping.
#ifndef QVKYLCFE_CXBASE_POSIX_H
#define QVKYLCFE_CXBASE_POSIX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef int32_t BOOL;
typedef uint64_t ULONGLONG;
typedef char16_t OLECHAR;
typedef char16_t WCHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef uint32_t UINT;
typedef uint16_t VARIANT_BOOL;

// A wide text literal (L"..." on Windows).
#define OLESTR(text) u##text

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name
#define STDMETHOD_(type, name) virtual type STDMETHODCALLTYPE name
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

// The expert's export keeps default visibility even when the library hides everything else.
#define QVKYL_EXPORT_API __attribute__((visibility("default")))
#define QVKYL_CALLTYPE

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define VARIANT_TRUE ((VARIANT_BOOL)0xFFFF)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define QVKYL_HRESULT(value) ((HRESULT)(value##u))

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL QVKYL_HRESULT(0x80004001)
#define E_NOINTERFACE QVKYL_HRESULT(0x80004002)
#define E_POINTER QVKYL_HRESULT(0x80004003)
#define E_ABORT QVKYL_HRESULT(0x80004004)
#define E_FAIL QVKYL_HRESULT(0x80004005)
#define E_UNEXPECTED QVKYL_HRESULT(0x8000FFFF)
#define E_ACCESSDENIED QVKYL_HRESULT(0x80070005)
#define E_HANDLE QVKYL_HRESULT(0x80070006)
#define E_OUTOFMEMORY QVKYL_HRESULT(0x8007000E)
#define E_INVALIDARG QVKYL_HRESULT(0x80070057)
#define CLASS_E_NOAGGREGATION QVKYL_HRESULT(0x80040110)

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const CLSID&

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID iid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace qvkylcfe_posix {
// Header in front of every block of the task allocator: the caller's byte count, padded so that
// the caller's bytes keep the alignment of the free store.
struct alignas(std::max_align_t) TaskBlockHeader {
    std::size_t size;
};
} // namespace qvkylcfe_posix

inline void* CoTaskMemAlloc(std::size_t size)
{
    using Header = qvkylcfe_posix::TaskBlockHeader;
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    void* block = ::operator new(sizeof(Header) + size, std::nothrow);
    if (block == nullptr) return nullptr;
    static_cast<Header*>(block)->size = size;
    return static_cast<Header*>(block) + 1;
}

inline void CoTaskMemFree(void* memory)
{
    if (memory == nullptr) return;
    ::operator delete(static_cast<qvkylcfe_posix::TaskBlockHeader*>(memory) - 1);
}

inline void* CoTaskMemRealloc(void* memory, std::size_t size)
{
    using Header = qvkylcfe_posix::TaskBlockHeader;
    if (memory == nullptr) return CoTaskMemAlloc(size);
    if (size == 0) {
        CoTaskMemFree(memory);
        return nullptr;
    }
    void* grown = CoTaskMemAlloc(size);
    if (grown == nullptr) return nullptr; // the old block stays valid, as the contract says
    const std::size_t oldSize = (static_cast<Header*>(memory) - 1)->size;
    std::memcpy(grown, memory, oldSize < size ? oldSize : size);
    CoTaskMemFree(memory);
    return grown;
}

// A BSTR points at its first character; the 32-bit byte length stands right before it and a NUL
// unit follows the last character.
inline BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    constexpr std::size_t prefix = 2 * sizeof(uint32_t); // keeps the characters 8-byte aligned
    if (length > (UINT32_MAX - prefix) / sizeof(OLECHAR) - 1) return nullptr;
    const std::size_t bytes = prefix + (std::size_t(length) + 1) * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(::operator new(bytes, std::nothrow));
    if (block == nullptr) return nullptr;
    const uint32_t byteLength = length * uint32_t(sizeof(OLECHAR));
    std::memcpy(block + sizeof(uint32_t), &byteLength, sizeof byteLength);
    auto* chars = reinterpret_cast<OLECHAR*>(block + prefix);
    if (text != nullptr && length != 0)
        std::memcpy(chars, text, length * sizeof(OLECHAR));
    else if (length != 0)
        std::memset(chars, 0, length * sizeof(OLECHAR));
    chars[length] = 0;
    return chars;
}

inline BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr) return nullptr;
    UINT length = 0;
    while (text[length] != 0)
        ++length;
    return SysAllocStringLen(text, length);
}

inline UINT SysStringLen(BSTR text)
{
    if (text == nullptr) return 0;
    uint32_t byteLength = 0;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t),
                sizeof byteLength);
    return byteLength / uint32_t(sizeof(OLECHAR));
}

inline void SysFreeString(BSTR text)
{
    if (text == nullptr) return;
    ::operator delete(reinterpret_cast<unsigned char*>(text) - 2 * sizeof(uint32_t));
}

inline HRESULT CoInitializeEx(void*, DWORD)
{
    return S_OK;
}
inline void CoUninitialize() {}

#endif
