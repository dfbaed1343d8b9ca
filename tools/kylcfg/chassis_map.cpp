#include "chassis_map.h"

#include "item_bags.h"
#include "platform/system.h"

#include <qvdrivers/qvqpxi.h>

namespace kylcfg {

namespace {

using namespace qvqpxi_api;

// The entry points of the chassis query library that the walk uses.
struct tChassisQuery {
    decltype(&qvqpxi_openPXISession) openSession = nullptr;
    decltype(&qvqpxi_getItemContainer) container = nullptr;
    decltype(&qvqpxi_ItemIterator_begin) begin = nullptr;
    decltype(&qvqpxi_ItemIterator_nextItem) next = nullptr;
    decltype(&qvqpxi_ItemIterator_end) end = nullptr;
    decltype(&qvqpxi_getU32Attribute) number = nullptr;
    decltype(&qvqpxi_getStringAttribute) text = nullptr;
    decltype(&qvqpxi_destroyItemContainer) destroyContainer = nullptr;
    decltype(&qvqpxi_close) close = nullptr;
};

template <typename Function>
bool bind(platform::tLibraryHandle library, const char* name, Function& function)
{
    std::string ignored;
    function = reinterpret_cast<Function>(platform::librarySymbol(library, name, ignored));
    return function != nullptr;
}

// A fresh status record for one call, whose text is freed with it.
struct tCallStatus {
    qverr::Status status;
    ~tCallStatus() { status.release(); }
    qverr::Status* record() noexcept { return &status; }
    bool failed() const noexcept { return status.isError(); }
};

// An item or session handle, closed with its owner.
class tHandle {
public:
    tHandle(const tChassisQuery& query, uintptr_t handle) : m_query(query), m_handle(handle) {}
    ~tHandle()
    {
        if (m_handle != 0) m_query.close(m_handle);
    }
    tHandle(const tHandle&) = delete;
    tHandle& operator=(const tHandle&) = delete;
    uintptr_t get() const noexcept { return m_handle; }

private:
    const tChassisQuery& m_query;
    uintptr_t m_handle;
};

class tWalk {
public:
    explicit tWalk(const tChassisQuery& query) : m_query(query) {}

    // Calls visit with every item of the kind that item holds, as a handle of its own.
    template <typename Visit> void forEach(uintptr_t item, uint32_t kind, Visit visit)
    {
        tCallStatus status;
        const uintptr_t container = m_query.container(item, kind, status.record());
        if (status.failed() || container == 0) return;
        struct tContainer {
            const tChassisQuery& query;
            uintptr_t handle;
            ~tContainer() { query.destroyContainer(handle); }
        } held{m_query, container};
        tCallStatus bounds;
        uint64_t position = m_query.begin(container, bounds.record());
        const uint64_t end = m_query.end(container, bounds.record());
        if (bounds.failed()) return;
        while (position != end) {
            tCallStatus next;
            const tHandle each(m_query, m_query.next(container, &position, next.record()));
            if (next.failed() || each.get() == 0) return;
            visit(each.get());
        }
    }

    std::optional<uint32_t> number(uintptr_t item, uint32_t attribute)
    {
        tCallStatus status;
        const uint32_t value = m_query.number(item, attribute, status.record());
        return status.failed() ? std::nullopt : std::optional<uint32_t>(value);
    }

    std::optional<std::string> text(uintptr_t item)
    {
        tCallStatus status;
        const uintptr_t text = m_query.text(item, kQpxiAttrText, status.record());
        if (status.failed() || text == 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(text));
    }

private:
    const tChassisQuery& m_query;
};

} // namespace

std::optional<tChassisPlace> tChassisMap::placeOf(const tItemSummary& item) const
{
    if (item.pciBus && item.pciDevice && item.pciFunction) {
        const auto found = byLocation.find({*item.pciBus, *item.pciDevice, *item.pciFunction});
        if (found != byLocation.end()) return found->second;
    }
    const auto named = byName.find(item.name);
    if (named != byName.end()) return named->second;
    return std::nullopt;
}

std::string tChassisMap::textOf(uint32_t number) const
{
    for (const tChassis& each : chassis)
        if (each.number == number) return each.text;
    return {};
}

tChassisMap readChassisMap()
{
    tChassisMap map;
    std::string error;
    const platform::tLibraryHandle library =
        platform::openDriverLibrary(platform::libraryFileName("qvqpxi"), error);
    if (library == nullptr) return map;
    struct tLibrary {
        platform::tLibraryHandle handle;
        ~tLibrary() { platform::closeLibrary(handle); }
    } held{library};
    tChassisQuery query;
    if (!bind(library, "qvqpxi_openPXISession", query.openSession) ||
        !bind(library, "qvqpxi_getItemContainer", query.container) ||
        !bind(library, "qvqpxi_ItemIterator_begin", query.begin) ||
        !bind(library, "qvqpxi_ItemIterator_nextItem", query.next) ||
        !bind(library, "qvqpxi_ItemIterator_end", query.end) ||
        !bind(library, "qvqpxi_getU32Attribute", query.number) ||
        !bind(library, "qvqpxi_getStringAttribute", query.text) ||
        !bind(library, "qvqpxi_destroyItemContainer", query.destroyContainer) ||
        !bind(library, "qvqpxi_close", query.close))
        return map;
    tCallStatus opened;
    const tHandle session(query, query.openSession(0, opened.record()));
    if (opened.failed() || session.get() == 0) return map;
    tWalk walk(query);
    walk.forEach(session.get(), kQpxiContainerChassis, [&](uintptr_t chassis) {
        const std::optional<uint32_t> number = walk.number(chassis, kQpxiAttrNumber);
        if (!number) return;
        map.chassis.push_back({*number, walk.text(chassis).value_or("")});
        walk.forEach(chassis, kQpxiContainerSlots, [&](uintptr_t slot) {
            const std::optional<uint32_t> slotNumber = walk.number(slot, kQpxiAttrNumber);
            if (!slotNumber) return;
            const tChassisPlace place{*number, *slotNumber};
            walk.forEach(slot, kQpxiContainerDevices, [&](uintptr_t device) {
                if (const std::optional<std::string> name = walk.text(device))
                    map.byName.emplace(*name, place);
                const std::optional<uint32_t> bus = walk.number(device, kQpxiAttrPciBus);
                const std::optional<uint32_t> deviceNumber =
                    walk.number(device, kQpxiAttrPciDevice);
                const std::optional<uint32_t> function = walk.number(device, kQpxiAttrPciFunction);
                if (bus && deviceNumber && function)
                    map.byLocation.emplace(std::make_tuple(*bus, *deviceNumber, *function), place);
            });
        });
    });
    return map;
}

} // namespace kylcfg
