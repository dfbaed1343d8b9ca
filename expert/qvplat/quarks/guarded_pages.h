// Memory whose end is followed by a page that allows no access, for tests that show a reader
// touches nothing past the bytes it was given: a read beyond them faults at once instead of
// reading what happens to lie there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

class cGuardedPages {
public:
    // Readable and writable pages holding at least size bytes, then the guard page. Throws
    // std::bad_alloc when the system gives neither.
    explicit cGuardedPages(std::size_t size);
    ~cGuardedPages();
    cGuardedPages(const cGuardedPages&) = delete;
    cGuardedPages& operator=(const cGuardedPages&) = delete;

    // The first byte of the guard page: the bytes just before it are the last accessible ones.
    uint8_t* end() const noexcept { return m_base + m_accessible; }
    // How many bytes before end are accessible (size rounded up to whole pages).
    std::size_t accessible() const noexcept { return m_accessible; }

private:
    uint8_t* m_base = nullptr;
    std::size_t m_accessible = 0;
    std::size_t m_reserved = 0;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
