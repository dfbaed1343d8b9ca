// The links of an intrusive circular doubly linked list. A link that is in no list points to
// itself; a list is a head link whose neighbours are its members. Linking and unlinking allocate
// nothing, so a queue built on them cannot fail to take a node.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

struct tListLink {
    tListLink* next = this;
    tListLink* prev = this;

    tListLink() noexcept = default;
    // A copy would point at the original's neighbours.
    tListLink(const tListLink&) = delete;
    tListLink& operator=(const tListLink&) = delete;

    // For a member: whether it is in a list.
    bool isLinked() const noexcept { return next != this; }
    // For a head: whether the list has no members.
    bool isEmpty() const noexcept { return next == this; }

    // Appends this link at the tail of the list whose head is given.
    void appendTo(tListLink& head) noexcept
    {
        next = &head;
        prev = head.prev;
        head.prev->next = this;
        head.prev = this;
    }

    // Takes this link out of its list; it then links to itself again.
    void unlink() noexcept
    {
        prev->next = next;
        next->prev = prev;
        next = this;
        prev = this;
    }
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
