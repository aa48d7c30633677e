// One recorded block as the ERG analysis lists it: when it started relative to the block before,
// which recording group it belongs to, whether it takes part in the averages, and its marks.
#pragma once

#include <wx/string.h>

class CERGClassifierData
{
public:
    // Seconds since the previous block's start; for the first block, since the file start.
    double m_time_offset = 0.0;
    int m_block_index = 0;
    // Recording group and the block's index within it (0 when the block carries no group; the
    // analysis then starts a new group wherever the time offset exceeds 10 s).
    int m_group = 0;
    int m_group_index = 0;
    // Set by the calculation that makes the record; false in a default record.
    bool m_included = false;
    // The texts of the block's marks, each followed by "; ".
    wxString m_mark_text;
};
