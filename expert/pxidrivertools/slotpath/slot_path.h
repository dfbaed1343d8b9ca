// A place in the PCI hierarchy: an 8-bit root number and the 8-bit hops below it, with the text
// form the link manager and the bridge library use ("MR00:1C,00"). Operations report through a
// tPlatStatus and never throw.
#pragma once

#include "pxidrivertools/containers/plat_string.h"
#include "status/plat_status.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace nQvPxiDriverTools_1_0 {

using qverr::tPlatStatus;

class cSlotPath {
    struct tHopLinks {
        tHopLinks* next;
        tHopLinks* previous;
    };
    struct tHopNode : tHopLinks {
        uint8_t value;
    };

public:
    // Walks the hops in path order.
    class tHopIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint8_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint8_t*;
        using reference = const uint8_t&;

        tHopIterator() noexcept = default;
        reference operator*() const noexcept { return static_cast<const tHopNode*>(m_at)->value; }
        tHopIterator& operator++() noexcept
        {
            m_at = m_at->next;
            return *this;
        }
        tHopIterator operator++(int) noexcept
        {
            tHopIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const tHopIterator& other) const noexcept = default;

    private:
        friend class cSlotPath;
        explicit tHopIterator(const tHopLinks* at) noexcept : m_at(at) {}
        const tHopLinks* m_at = nullptr;
    };

    // Root 0, no hops.
    cSlotPath() noexcept = default;
    // Copies root and hops. Running out of memory is kept in the copy's own status: the copy
    // then answers that error to every fromText and toText.
    cSlotPath(const cSlotPath& other) noexcept;
    cSlotPath& operator=(const cSlotPath&) = delete;
    virtual ~cSlotPath();

    // Replaces root and hops with those of a NUL-terminated text: "MR" with a two-digit
    // hexadecimal root and a colon, or a decimal root and a colon, or no root at all (root 0),
    // then two-digit hexadecimal hops separated by commas. A hop that is not hexadecimal sets
    // kToolsErrInvalidData and keeps the hops read before it.
    void fromText(const char* text, tPlatStatus& status) noexcept;

    // Replaces out with the text form: "MR", the root as two uppercase hexadecimal digits, a
    // colon and the hops the same way separated by commas ("MR00:" without hops).
    void toText(tPlatString& out, tPlatStatus& status) const noexcept;

    uint8_t root() const noexcept { return m_root; }
    tHopIterator begin() const noexcept { return tHopIterator(m_hops.next); }
    tHopIterator end() const noexcept { return tHopIterator(&m_hops); }

private:
    void clearHops() noexcept;
    bool appendHop(uint8_t value, tPlatStatus& status) noexcept;

    tHopLinks m_hops{&m_hops,
                     &m_hops}; // the ring's anchor: next is the first hop, previous the last
    uint8_t m_root = 0;
    tPlatStatus m_status; // a failure while the path was being built
};

} // namespace nQvPxiDriverTools_1_0
