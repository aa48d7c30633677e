// The set-up dialogs of the computed functions behind the chart's function set-up calls: the
// program hands one to its chart dialogs (CWxChartDialogs::SetFunctionSetups).
//
// The settings form shows the Channel Math, cross-time, cardiac leads, gain telegraph and digital
// input set-ups on computed channel k of the settings copy and returns true after OK, when the
// set-up has written the copy; the source form shows the multipoint calibration set-up over the
// source channel's trace, which writes computed channel k of the copy on OK. The record form shows
// the integral, smoothing and notch filter set-ups on a working copy of the record and writes the
// record only after OK. Every other function set-up answers Cancel and changes nothing.
#pragma once

#include "graphs/CChartDialogs.h"

class CFunctionSetupDialogs : public CNullChartDialogs
{
public:
    bool SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record) override;
    bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override;
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override;
};
