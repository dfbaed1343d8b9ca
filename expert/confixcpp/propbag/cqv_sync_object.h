// Toolbin::CqvSyncObject: what every lock of the framework offers, whatever its kind.
#pragma once

#include <cstdint>

namespace Toolbin {

// Lock's timeout that waits as long as it takes.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class CqvSyncObject {
public:
    CqvSyncObject(const CqvSyncObject&) = delete;
    CqvSyncObject& operator=(const CqvSyncObject&) = delete;
    virtual ~CqvSyncObject() = default;

    // A one-byte mark its owner may keep with the lock; the lock itself never reads it.
    virtual void SetMark(bool mark) noexcept { m_mark = mark; }
    // True when the lock was acquired within timeoutMs milliseconds; only then may the caller
    // call Unlock.
    virtual bool Lock(uint32_t timeoutMs) noexcept = 0;
    virtual void Unlock() noexcept = 0;

    bool Mark() const noexcept { return m_mark; }

protected:
    CqvSyncObject() = default;

private:
    bool m_mark = false;
};

} // namespace Toolbin
