#include "qvplat/quarks/guarded_pages.h"

#include <windows.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

cGuardedPages::cGuardedPages(std::size_t size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    const std::size_t accessible = (size + page - 1) / page * page;
    void* const base =
        VirtualAlloc(nullptr, accessible + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (base == nullptr) throw std::bad_alloc();
    DWORD previous = 0;
    if (!VirtualProtect(static_cast<uint8_t*>(base) + accessible, page, PAGE_NOACCESS, &previous)) {
        VirtualFree(base, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    m_base = static_cast<uint8_t*>(base);
    m_accessible = accessible;
    m_reserved = accessible + page;
}

cGuardedPages::~cGuardedPages()
{
    VirtualFree(m_base, 0, MEM_RELEASE);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
