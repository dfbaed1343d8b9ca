// Ownership of a POSIX file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// Move-only, since declaring the moves removes copying: one descriptor has one owner to close it.
// Any negative number means none, while 0 is a valid descriptor.
class tFileDescriptor {
public:
    explicit tFileDescriptor(int descriptor = -1) noexcept : m_descriptor(descriptor) {}
    ~tFileDescriptor() { reset(); }
    tFileDescriptor(tFileDescriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1))
    {
    }
    tFileDescriptor& operator=(tFileDescriptor&& other) noexcept
    {
        // Without this test a self-move would close the descriptor and leave the object empty.
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }

    bool isOpen() const noexcept { return m_descriptor >= 0; }
    int get() const noexcept { return m_descriptor; }
    // Gives the descriptor up to a new owner.
    int release() noexcept { return std::exchange(m_descriptor, -1); }

private:
    void reset() noexcept
    {
        if (m_descriptor >= 0) close(m_descriptor);
        // Keeps a later reset from closing a number the system may have given out again.
        m_descriptor = -1;
    }

    int m_descriptor;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
