// The arithmetic of the go-to-time dialog: four typed fields (days, hours, minutes, seconds) to
// one whole number of seconds.
#pragma once

#include <wx/string.h>

namespace gototime {

// One field as a base-10 long: leading blanks skipped, an optional sign, the digits that follow,
// the rest ignored; no leading digits gives 0; a value beyond the range of a long saturates.
long ReadField(const wxString& text);

// seconds + 60 × minutes + 3600 × hours + 86400 × days, exact wherever it fits a long and
// saturated at the ends of the long range otherwise (never wrapped). Fields are not limited to
// their natural ranges: 90 minutes are 5400 seconds, negative values subtract.
long TotalSeconds(long days, long hours, long minutes, long seconds);

} // namespace gototime
