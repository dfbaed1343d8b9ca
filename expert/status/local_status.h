// The throwing convention of the driver wrappers: each call that can fail gets a fresh local
// status; when it comes back holding an error, and no other exception is already on its way, a
// new qverr::Exception takes it over and is thrown. The local text is released at scope end in
// every case.
//
//     qverr::LocalStatus status;
//     const auto handle = m_library.openSession(0, status.pointer());
//     status.throwIfError();
#pragma once

#include "exception.h"
#include "status.h"

namespace qverr {

// When status holds an error and std::uncaught_exceptions() is 0, throws a qverr::Exception that
// took it over (merge); otherwise does nothing. Used directly for a status the caller supplied.
void throwIfError(Status& status);

// A fresh status that frees its text when the scope ends.
class LocalStatus {
public:
    LocalStatus() noexcept = default;
    LocalStatus(const LocalStatus&) = delete;
    LocalStatus& operator=(const LocalStatus&) = delete;
    ~LocalStatus() { m_status.release(); }

    Status& status() noexcept { return m_status; }
    const Status& status() const noexcept { return m_status; }
    // For an outside library that receives the record by pointer.
    Status* pointer() noexcept { return &m_status; }

    void throwIfError() { qverr::throwIfError(m_status); }

private:
    Status m_status;
};

} // namespace qverr
