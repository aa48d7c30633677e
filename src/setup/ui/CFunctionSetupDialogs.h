// The set-up dialogs of the computed functions behind the chart's function set-up calls: the
// program hands one to its chart dialogs (CWxChartDialogs::SetFunctionSetups).
//
// The settings form shows the Channel Math and cross-time set-ups on computed channel k of the
// settings copy and returns true after OK, when the set-up has written the copy. The document
// form shows the periodic set-up, the samples form the autocorrelation and heart-rate-variability
// set-ups, the record form the FIR filter and power set-ups and the source form the template
// match; they write the record after OK only. Every other function set-up answers Cancel and changes nothing.
#pragma once

#include "graphs/CChartDialogs.h"

class CFunctionSetupDialogs : public CNullChartDialogs
{
public:
    bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override;
    // The FIR filter and power set-ups on the record.
    bool SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record) override;
    // The periodic set-up on the document's computed channel k.
    bool SetupFunctionDocument(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CPtlDocument* document, CAcquisitionSettings& copy, int k,
                               CCompChannelSettings& record) override;
    // The template-match set-up over the source channel's display channel.
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override;
    // The autocorrelation and heart-rate-variability set-ups over the source channel's samples.
    bool SetupFunctionSamples(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                              CCompChannelSettings& record, const wxString& unit_name, double ymax, double ymin,
                              const float* samples, int count) override;
};
