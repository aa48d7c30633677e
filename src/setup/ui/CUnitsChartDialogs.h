// The units and normalization dialogs behind the chart windows' dialog calls (handed to
// CWxChartDialogs by the program). Every other call answers Cancel.
#pragma once

#include "graphs/CChartDialogs.h"

class CUnitsChartDialogs : public CNullChartDialogs
{
public:
    bool SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope, double& offset,
                     wxString& unit_name, bool& all_blocks, bool& new_data, const wxString& recorded_unit) override;
    bool AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, CChannelUnitsSettings& units,
                       bool& all_blocks, bool& next_block) override;
    bool Normalization(wxWindow* parent, CDisplayChannel* channel) override;
};

// The process-wide instance the program hands to its chart dialogs.
CChartDialogs& GetUnitsChartDialogs();
