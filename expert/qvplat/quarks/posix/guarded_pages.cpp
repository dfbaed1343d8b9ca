/*
 * Maps data and guard pages as one block, then bars access to the last page.
 */
#include "qvplat/quarks/guarded_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

cGuardedPages::cGuardedPages(std::size_t size)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 4097 gives 8192 and 0 gives 0, leaving only the guard page.
    const std::size_t accessible = (size + page - 1) / page * page;
    void* const base = mmap(nullptr, accessible + page, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    if (mprotect(static_cast<uint8_t*>(base) + accessible, page, PROT_NONE) != 0) {
        // No destructor runs when the constructor throws, so the block is released here.
        munmap(base, accessible + page);
        throw std::bad_alloc();
    }
    m_base = static_cast<uint8_t*>(base);
    m_accessible = accessible;
    // Counts the guard page too, so the destructor unmaps both.
    m_reserved = accessible + page;
}

cGuardedPages::~cGuardedPages()
{
    munmap(m_base, m_reserved);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
