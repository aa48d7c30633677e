// The program's dialogs behind the chart windows' dialog calls.
//
// The set-up of the computed functions 100 to 103 opens the online calculations' set-up dialogs
// (PV loop and blood pressure: the PV-loop dialog for slot 1 or 2; breath-by-breath and
// mixing-chamber metabolic: the metabolic dialog for slot 3 or 4), which write the document's
// online record of the slot and the computed channel's settings on OK. The main frame's
// automatic-marking call opens the set-up dialog of its kind through the opener handed in.
//
// The go-to-time command opens the go-to-time dialog.
//
// The units dialogs (simple, advanced), the normalization dialog and the multipoint calibration
// set-up live on the set-up floor: the program hands in the implementation that shows them
// (SetUnitsDialogs); without one these calls answer Cancel.
//
// The dialogs of the other families are not part of the program yet; their calls keep the
// answers of CNullChartDialogs: every one answers Cancel without showing anything and changes
// nothing it was given (input manager, the other function set-ups, and the
// main frame's analysis, find, marks, calibration, settings and preferences dialogs).
// The main chart therefore still stores its unchanged settings copy after such a set-up, as it
// does after a cancelled dialog.
#pragma once

#include <functional>
#include <utility>

#include "graphs/CChartDialogs.h"

class CWxChartDialogs : public CNullChartDialogs
{
public:
    // The automatic-marking dialogs live with the analysis windows, a floor above this one: the
    // program hands in the function that shows the dialog of a kind. Without one AutoMark answers
    // Cancel.
    using AutoMarkOpener = std::function<bool(wxWindow* parent, int kind, CPtlDocument* document,
                                              CAutoMarkData& request)>;
    void SetAutoMarkOpener(AutoMarkOpener opener) { m_auto_mark = std::move(opener); }
    bool AutoMark(wxWindow* parent, int kind, CPtlDocument* document, CAutoMarkData& request) override
    {
        return m_auto_mark ? m_auto_mark(parent, kind, document, request) : false;
    }

    // The units, normalization and multipoint calibration dialogs (not owned; null: Cancel).
    void SetUnitsDialogs(CChartDialogs* dialogs) { m_units = dialogs; }
    bool SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope, double& offset,
                     wxString& unit_name, bool& all_blocks, bool& new_data) override
    {
        return m_units && m_units->SimpleUnits(parent, channel, c1, c2, slope, offset, unit_name, all_blocks, new_data);
    }
    bool AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, CChannelUnitsSettings& units,
                       bool& all_blocks, bool& next_block) override
    {
        return m_units && m_units->AdvancedUnits(parent, channel, c1, c2, units, all_blocks, next_block);
    }
    bool Normalization(wxWindow* parent, CDisplayChannel* channel) override
    {
        return m_units && m_units->Normalization(parent, channel);
    }
    bool SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings& record, CDisplayChannel* source, CAcquisitionSettings& copy,
                             int k) override
    {
        return which == chartfunctions::EFunctionDialog::MultiPoint && m_units &&
               m_units->SetupFunctionSource(parent, which, caption, record, source, copy, k);
    }

    // Shows the online set-up dialog of `slot` modally over `parent` with `caption`; on OK writes
    // `online` and the computed channel's `record` and returns true. False (nothing written) on
    // Cancel, without an online record, or for a dialog that is not an online set-up.
    bool SetupOnlineCalculation(wxWindow* parent, chartfunctions::EFunctionDialog which, const wxString& caption,
                                CPtlDocument* document, int slot, CTvxOnlineCalcData* online,
                                CCompChannelSettings& record) override;
    // The go-to-time dialog over `parent`; on OK `seconds` is the time typed, as days, hours,
    // minutes and seconds summed up.
    bool GoToTime(wxWindow* parent, long& seconds) override;

private:
    AutoMarkOpener m_auto_mark;
    CChartDialogs* m_units = nullptr;
};
