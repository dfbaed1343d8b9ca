#include "slot_path.h"

#include "scan_fields.h"
#include "status/platform_codes.h"

#include <new>

namespace nQvPxiDriverTools_1_0 {

namespace {

// Hops and the root are written as two hexadecimal digits.
constexpr unsigned kHexFieldWidth = 2;
// "MR", two digits and the colon: where the hops of the marked form start.
constexpr std::size_t kMarkedRootLength = 5;

void formatHexByte(uint8_t value, char* out) noexcept
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[value >> 4];
    out[1] = kDigits[value & 0xF];
}

// The root of the marked form "MR" + "%02X" + ":". As with scanf, the root counts as read once
// its digits convert, whether the colon follows or not.
bool scanMarkedRoot(const char* text, uint8_t& root) noexcept
{
    if (text[0] != 'M' || text[1] != 'R') return false;
    const char* position = text + 2;
    uint32_t value = 0;
    if (!scanHexField(position, kHexFieldWidth, value)) return false;
    root = uint8_t(value);
    return true;
}

// The hops of the marked form start at a fixed place; a text that ends sooner has no hops.
const char* afterMarkedRoot(const char* text) noexcept
{
    std::size_t skipped = 0;
    while (skipped < kMarkedRootLength && text[skipped] != '\0')
        ++skipped;
    return text + skipped;
}

// A decimal root followed directly by a colon ("%hhu%c"): answers where the hops start, or null.
const char* scanDecimalRoot(const char* text, uint8_t& root) noexcept
{
    const char* position = text;
    uint8_t value = 0;
    if (!scanDecimalByte(position, value) || *position != ':') return nullptr;
    root = value;
    return position + 1;
}

} // namespace

cSlotPath::cSlotPath(const cSlotPath& other) noexcept : m_root(other.m_root)
{
    m_status.merge(other.m_status);
    for (const uint8_t hop : other) {
        if (!appendHop(hop, m_status)) break;
    }
}

cSlotPath::~cSlotPath()
{
    clearHops();
}

void cSlotPath::clearHops() noexcept
{
    tHopLinks* link = m_hops.next;
    while (link != &m_hops) {
        tHopNode* node = static_cast<tHopNode*>(link);
        link = link->next;
        node->~tHopNode();
        qverr::deallocate(node);
    }
    m_hops.next = &m_hops;
    m_hops.previous = &m_hops;
}

bool cSlotPath::appendHop(uint8_t value, tPlatStatus& status) noexcept
{
    static_assert(sizeof(tHopNode) <= qverr::kListNodeSize,
                  "hops live in the allocator's list nodes");
    void* block = qverr::allocateListNode(status);
    if (block == nullptr) return false;
    tHopNode* node = new (block) tHopNode;
    node->value = value;
    node->next = &m_hops;
    node->previous = m_hops.previous;
    m_hops.previous->next = node;
    m_hops.previous = node;
    return true;
}

void cSlotPath::fromText(const char* text, tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (m_status.isError()) {
        status.merge(m_status);
        return;
    }
    if (text == nullptr) {
        QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
        return;
    }

    clearHops();
    const char* position = text;
    if (scanMarkedRoot(text, m_root)) {
        position = afterMarkedRoot(text);
    } else if (const char* hops = scanDecimalRoot(text, m_root)) {
        position = hops;
    } else {
        m_root = 0;
    }

    while (*position != '\0') {
        const char* field = position;
        uint32_t hop = 0;
        if (!scanHexField(field, kHexFieldWidth, hop)) {
            QVPLAT_SET(status, qverr::kToolsErrInvalidData);
            return;
        }
        if (!appendHop(uint8_t(hop), status)) return;
        // Every hop is taken to be two characters wide: the list goes on only when a comma
        // follows them, and ends after a shorter hop or any other separator.
        if (position[1] == '\0' || position[2] != ',') return;
        position += 3;
    }
}

void cSlotPath::toText(tPlatString& out, tPlatStatus& status) const noexcept
{
    if (status.isError()) return;
    if (m_status.isError()) {
        status.merge(m_status);
        return;
    }

    // Built aside, so that a failure leaves the caller's text as it was.
    char rootField[] = {'M', 'R', '0', '0', ':'};
    formatHexByte(m_root, rootField + 2);
    tPlatString text;
    text.append(rootField, rootField + sizeof rootField, status);
    for (const uint8_t hop : *this) {
        char hopField[] = {'0', '0', ','};
        formatHexByte(hop, hopField);
        text.append(hopField, hopField + sizeof hopField, status);
    }
    if (status.isError()) return;
    // Each hop brought its comma; the last one's is dropped (the root's colon stays).
    if (begin() != end()) text.truncate(text.length() - 1);
    out.swap(text);
}

} // namespace nQvPxiDriverTools_1_0
