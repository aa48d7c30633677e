// The units, normalization and multipoint calibration dialogs behind the chart windows' dialog
// calls (handed to CWxChartDialogs by the program). Every other call answers Cancel.
#pragma once

#include "graphs/CChartDialogs.h"

class CUnitsChartDialogs : public CNullChartDialogs
{
public:
    bool SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope, double& offset,
                     wxString& unit_name, bool& all_blocks, bool& new_data) override;
    bool AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, CChannelUnitsSettings& units,
                       bool& all_blocks, bool& next_block) override;
    bool Normalization(wxWindow* parent, CDisplayChannel* channel) override;
    // The multipoint calibration set-up; every other set-up answers Cancel.
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override;
};

// The process-wide instance the program hands to its chart dialogs.
CChartDialogs& GetUnitsChartDialogs();
