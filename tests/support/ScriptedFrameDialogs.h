// Scripted answers of the main frame's dialogs of other window families: each call is noted with
// its arguments and answered with OK or Cancel as the test set it up, writing back the values the
// test chose.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "datamodule/CAutoMarkData.h"
#include "graphs/CChartDialogs.h"
#include "model/COfflineCalcData.h"

namespace testsupport {

// Answers the main frame's dialogs from values set beforehand, noting all calls in one list in the
// order they came. `ok` is the shared answer of the dialogs that return one. Find, Marks,
// SettingsManager and CursorCalculation write their results only when it is true; AnalysisModule,
// AutoMark and GoToTime write theirs either way, so a test can see whether the caller drops them
// after Cancel. Dialogs not overridden here behave as CNullChartDialogs has them.
class ScriptedFrameDialogs : public CNullChartDialogs
{
public:
    struct Call
    {
        std::string what; // "module", "automark", "calculation", "find", "marks", "flowhead", "manager",
                          // "preferences", "goto"
        int kind = -1;    // module type, marking kind, calculation kind, preference pages; AutoFind 1
        // The separator for "calculation" and the incoming group path for "manager"; empty for the
        // calls that pass no text.
        wxString title;
    };

    bool AnalysisModule(wxWindow*, int type, const wxString& title, CPtlDocument*, COfflineCalcData& record) override
    {
        calls.push_back({"module", type, title});
        if (edit_record)
            edit_record(record);
        return ok;
    }
    bool AutoMark(wxWindow*, int kind, CPtlDocument*, CAutoMarkData& request) override
    {
        calls.push_back({"automark", kind, wxString()});
        // Replaces the caller's whole request, with a default-constructed one if the test set
        // none.
        request = automark_request;
        return ok;
    }
    bool CursorCalculation(wxWindow*, CDisplayChannel* channel, int kind, const wxString& separator,
                           unsigned long& export_indices, wxString& text) override
    {
        calls.push_back({"calculation", kind, separator});
        calculation_channel = channel;
        // Taken before the OK branch overwrites the caller's value, so both the value shown and
        // the value returned can be checked.
        shown_export_indices = export_indices;
        if (!ok)
            return false;
        export_indices = new_export_indices;
        text = calculation_text;
        return true;
    }
    bool Find(wxWindow*, CPtlDocument*, bool auto_find, bool& redirect, wxString& file) override
    {
        calls.push_back({"find", auto_find ? 1 : 0, wxString()});
        if (!ok)
            return false;
        // Runs on OK only, before the results are written and control returns to the caller, so
        // whatever it stores is in place when the caller goes on.
        if (store_find)
            store_find();
        redirect = find_redirect;
        file = find_file;
        return true;
    }
    bool Marks(wxWindow*, std::vector<MarkValueTime>& marks, const std::map<int, wxString>&, const wxDateTime&,
               wxArrayString& presets, const wxString&, double& first, double& second) override
    {
        // `kind` carries the number of marks here, and the number of folders passed in for
        // "manager".
        calls.push_back({"marks", static_cast<int>(marks.size()), wxString()});
        if (!ok)
            return false;
        presets = marks_presets;
        first = goto_first;
        second = goto_second;
        return true;
    }
    void FlowHeadCalibration(wxWindow*, CPtlDocument*) override { calls.push_back({"flowhead", -1, wxString()}); }
    bool SettingsManager(wxWindow*, wxArrayString& folders, wxString& group_path) override
    {
        calls.push_back({"manager", static_cast<int>(folders.size()), group_path});
        if (!ok)
            return false;
        folders = manager_folders;
        group_path = manager_group;
        return true;
    }
    bool Preferences(wxWindow*, int pages, CPtlDocument*) override
    {
        calls.push_back({"preferences", pages, wxString()});
        return ok;
    }
    bool GoToTime(wxWindow*, long& seconds) override
    {
        calls.push_back({"goto", -1, wxString()});
        seconds = goto_seconds;
        return ok;
    }

    std::vector<Call> calls;
    bool ok = false;
    std::function<void(COfflineCalcData&)> edit_record;
    CAutoMarkData automark_request;
    CDisplayChannel* calculation_channel = nullptr;
    unsigned long shown_export_indices = 0;
    unsigned long new_export_indices = 0;
    wxString calculation_text;
    std::function<void()> store_find;
    bool find_redirect = false;
    wxString find_file;
    wxArrayString marks_presets;
    // Given back by Marks; GoToTime uses `goto_seconds` instead.
    double goto_first = -1.0;
    double goto_second = -1.0;
    wxArrayString manager_folders;
    wxString manager_group;
    long goto_seconds = 0;
};

} // namespace testsupport
