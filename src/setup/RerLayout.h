// What the RER set-up shows for each kind of source data: type 0 takes the ratio of the VO2 and
// VCO2 channels, types 1 and 2 (closed and open small animal chamber) the O2 and CO2 gas channels;
// the chamber types show the delta time, the open chamber the flow rate too.
#pragma once

namespace rerlayout {

inline constexpr int TYPE_COUNT = 3;

struct CRerRows
{
    // Untranslated labels of the two channel lists.
    const char* first_label = "";
    const char* second_label = "";
    bool flow_rate = false;
    bool delta_time = false;
};

// The untranslated name of `type`; empty outside 0..2.
const char* TypeName(int type);
// The rows of `type`; false (nothing to change) for a type outside 0..2.
bool RowsFor(int type, CRerRows& rows);
// A stored type as an index: truncated toward zero; -1 when it is not finite or outside 0..2.
int StoredType(double value);

} // namespace rerlayout
