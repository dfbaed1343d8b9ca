// CqvBStr: owns one BSTR (which may be null) and frees it with SysFreeString.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <utility>

class CqvBStr {
public:
    // Null.
    CqvBStr() noexcept = default;
    // A fresh copy of text made with SysAllocString, so it ends at text's first NUL; a null text
    // gives null. Throws std::bad_alloc when the copy cannot be made.
    explicit CqvBStr(const OLECHAR* text);
    // With attach set, takes over text as it is (it must be a BSTR this wrapper may free);
    // otherwise copies it as above.
    CqvBStr(OLECHAR* text, bool attach);
    CqvBStr(const CqvBStr& other) : CqvBStr(other.m_text) {}
    CqvBStr(CqvBStr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    ~CqvBStr() { SysFreeString(m_text); }

    // Replaces the string by a copy of text (null allowed). The copy is made before the old
    // string is freed, so a failed copy leaves the wrapper as it was and text may be this
    // wrapper's own string.
    CqvBStr& operator=(const OLECHAR* text);
    CqvBStr& operator=(const CqvBStr& other) { return *this = other.m_text; }
    CqvBStr& operator=(CqvBStr&& other) noexcept
    {
        CqvBStr(std::move(other)).Swap(*this);
        return *this;
    }

    // Hands the string to the caller, who frees it; the wrapper is null afterwards.
    [[nodiscard]] BSTR Detach() noexcept { return std::exchange(m_text, nullptr); }
    // A new copy for the caller to free (null for null); throws std::bad_alloc.
    [[nodiscard]] BSTR Copy() const { return CqvBStr(m_text).Detach(); }

    BSTR Get() const noexcept { return m_text; }
    // SysStringLen: 0 for null.
    UINT Length() const noexcept { return SysStringLen(m_text); }

    void Swap(CqvBStr& other) noexcept { std::swap(m_text, other.m_text); }

private:
    BSTR m_text = nullptr;
};
