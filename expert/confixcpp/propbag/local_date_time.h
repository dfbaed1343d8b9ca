// The two roads between a bag's UTC timestamps and local calendar time: GetDateTime hands a
// timestamp out as local calendar time, and a copy from a bag that offers only calendar time
// turns it back into a timestamp (losing fractions of a second).
#pragma once

#include <qvkylcfe/cxpropvalues.h>

namespace confixcpp {

// No time, as calendar time.
inline constexpr cxSysAttrDateTime kNoDateTime = {-1, -1, -1, -1, -1, -1};

// The local calendar time of timestamp, rounded to the nearest second; kNoDateTime for the zero
// timestamp and for one the calendar cannot show.
cxSysAttrDateTime localDateTimeOf(const cxSysAttrTimestampUTC& timestamp);

// The timestamp of a local calendar time, the system deciding about daylight saving time; the
// zero timestamp for a year of 1903 or less and for a time that cannot be converted.
cxSysAttrTimestampUTC timestampOf(const cxSysAttrDateTime& local);

} // namespace confixcpp
