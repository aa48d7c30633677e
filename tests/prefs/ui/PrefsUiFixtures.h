// Shared pieces of the preferences' window tests: a chart-dialog stand-in that notes which
// function set-up was asked for, and a row command as the row's popup menu would send it.
#pragma once

#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "graphs/CChartDialogs.h"
#include "prefs/ui/CChPrefBarPanel.h"

namespace prefsuitest {

// Notes every function set-up call as "<form> <dialog> <caption>" and answers Cancel.
class NotingDialogs : public CNullChartDialogs
{
public:
    bool SetupFunctionRecord(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings&) override
    {
        return Note("record", which, caption);
    }
    bool SetupFunctionSettings(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption, int,
                               CAcquisitionSettings&, int k) override
    {
        last_k = k;
        return Note("settings", which, caption);
    }
    bool SetupFunctionDocument(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption, int,
                               CPtlDocument*, CAcquisitionSettings&, int, CCompChannelSettings&) override
    {
        return Note("document", which, caption);
    }
    bool SetupFunctionSource(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                             CCompChannelSettings&, CDisplayChannel* source, CAcquisitionSettings&, int) override
    {
        source_given = source != nullptr;
        return Note("source", which, caption);
    }
    bool SetupFunctionSamples(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                              CCompChannelSettings&, const wxString&, double ymax, double ymin, const float* samples,
                              int count, bool stored) override
    {
        samples_given.assign(samples, samples + (samples ? count : 0));
        stored_template = stored;
        range = ymax - ymin;
        minimum = ymin;
        return Note("samples", which, caption);
    }
    bool SetupOnlineCalculation(wxWindow*, chartfunctions::EFunctionDialog which, const wxString& caption,
                                CPtlDocument*, int slot, CTvxOnlineCalcData*, CCompChannelSettings&) override
    {
        last_slot = slot;
        return Note("online", which, caption);
    }

    std::vector<std::string> calls;
    std::vector<float> samples_given;
    double range = 0, minimum = 0;
    bool stored_template = false;
    bool source_given = false;
    int last_k = -1, last_slot = 0;

private:
    bool Note(const char* form, chartfunctions::EFunctionDialog which, const wxString& caption)
    {
        calls.push_back(std::string(form) + " " + chartfunctions::DialogName(which) + " " +
                        caption.ToStdString());
        return false;
    }
};

// Sends menu command `id` to `row` as the row's menus do, after the row noted the command: `add`
// for the "add function" menu, otherwise the function menu.
inline void SendRowCommand(CChPrefBarPanel* row, int id, bool add)
{
    CChPrefBarPanel::m_ch_fn_change = add ? -row->GetId() : row->GetId();
    CChPrefBarPanel::m_current_ch_id = row->GetChannelId();
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(row);
    row->GetEventHandler()->ProcessEvent(event);
}

} // namespace prefsuitest
