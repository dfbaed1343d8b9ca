// A session with the chassis query library: the way into the chassis description, and the
// signal that the description went stale. The plug-and-play worker blocks in
// waitForSessionInvalidation; the thread that destroys the expert ends that wait with
// cancelWaitForInvalidation on the same session.
#pragma once

#include "chassis_items.h"
#include "item.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace qvqpxi {

class Session : public Item {
public:
    using Item::Item;

    // Opens a session (options 0) in shared ownership; throws the library's failure, after
    // closing whatever handle the library answered with it.
    static boost::shared_ptr<Session> open(QPXILibrary& library);

    // The device at a PCI address (bus, device and function in bits 23-16, 15-8 and 7-0).
    virtual Device openDeviceByAddr(uint64_t address) const;
    virtual Chassis openChassisByNumber(uint32_t number) const;
    virtual std::vector<Chassis> getChassis() const;

    // Blocks until the session is invalidated or the wait is cancelled, or for at most timeout
    // milliseconds (0xFFFFFFFF: no limit, 0: only looks). Answers the flags: 1 set when the
    // session was invalidated, 4 set when the wait was cancelled.
    virtual uint32_t waitForSessionInvalidation(uint32_t timeout) const;

    // Makes a pending wait, and every later one, answer with flag 4. Safe from another thread
    // while this session waits.
    virtual void cancelWaitForInvalidation() const noexcept;
};

} // namespace qvqpxi
