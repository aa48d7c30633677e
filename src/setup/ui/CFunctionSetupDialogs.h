// The set-up dialogs of the computed functions behind the chart's function set-up calls: the
// program hands one to its chart dialogs (CWxChartDialogs::SetFunctionSetups).
//
// The settings form shows the Channel Math and cross-time set-ups on computed channel k of the
// settings copy and returns true after OK, when the set-up has written the copy; the source form
// shows the multipoint calibration set-up over the source channel's trace, which writes computed
// channel k of the copy on OK. Every other function set-up answers Cancel and changes nothing.
#pragma once

#include "graphs/CChartDialogs.h"

class CFunctionSetupDialogs : public CNullChartDialogs
{
public:
    bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override;
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override;
};
