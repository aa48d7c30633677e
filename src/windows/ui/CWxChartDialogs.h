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
// The dialogs of the other families are not part of the program yet; their calls keep the
// answers of CNullChartDialogs: every one answers Cancel without showing anything and changes
// nothing it was given (units, normalization, input manager, the other function set-ups, and the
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
};
