// The set-up dialogs of the computed functions behind the chart's function set-up calls: the
// program hands one to its chart dialogs (CWxChartDialogs::SetFunctionSetups).
//
// The settings form shows the Channel Math, cross-time, cardiac leads, gain telegraph, digital
// input, admittance, wall-stress, sonomicrometry, RER and energy estimate set-ups on computed
// channel k of the settings copy and returns true after OK, when the set-up has written the copy.
// The record form shows the integral, smoothing, notch filter, FIR filter and power set-ups on a
// working copy of the record; the document form the periodic, spirometer, PV-loop volume (whose
// parallel-volume calibration reads the document's display channels) and VO2/VCO2 set-ups (the
// last writes its band into computed channel k of the copy as it opens, and the rest after OK);
// the samples form the autocorrelation, heart-rate-variability and periodic set-ups (the
// preferences' Channel page opens the periodic set-up without samples); the source
// form the multipoint calibration (which writes computed channel k of the copy) and the template
// match. Each writes only after OK. Every other function set-up answers Cancel and changes nothing.
#pragma once

#include "graphs/CChartDialogs.h"

class CFunctionSetupDialogs : public CNullChartDialogs
{
public:
    bool SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record) override;
    bool SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CAcquisitionSettings& copy, int k) override;
    // The multipoint calibration and template-match set-ups over the source channel's display channel.
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override;
    // The periodic, spirometer, PV-loop volume and VO2/VCO2 set-ups on the document's computed
    // channel k.
    bool SetupFunctionDocument(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                               int construct_arg, CPtlDocument* document, CAcquisitionSettings& copy, int k,
                               CCompChannelSettings& record) override;
    // The flow-head calibration on the document's channels; it writes only its own file.
    void FlowHeadCalibration(wxWindow* parent, CPtlDocument* document) override;
    // The autocorrelation and heart-rate-variability set-ups over the source channel's samples.
    bool SetupFunctionSamples(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                              CCompChannelSettings& record, const wxString& unit_name, double ymax, double ymin,
                              const float* samples, int count, bool stored_template) override;
};
