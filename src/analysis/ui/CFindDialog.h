// The set-up dialog of Find and AutoFind: how the new cursor 1 and cursor 2 positions are found
// (rule, offset, channel and thresholds set on a small graph, or a mark text), which marks are
// added there, and for AutoFind when to stop and where the results go; settings files are saved
// and loaded here.
#pragma once

#include <array>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "model/CFindCalculation.h"

class CGenGraph;
class CPtlDocument;
class wxCheckBox;
class wxComboBox;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

class CFindDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CFindDialog);

public:
    enum
    {
        ID_FIND_DIALOG = 10900,
        // Per cursor, cursor 2's ids follow cursor 1's at ID_CURSOR_STEP.
        ID_RULE = 10910,
        ID_OFFSET,
        ID_CHANNEL,
        ID_MARK_TEXT,
        ID_HIGH,
        ID_LOW,
        ID_GRAPH,
        ID_ADD_MARK,
        ID_ADD_MARK_TEXT,
        ID_CURSOR_STEP = 20,
        ID_REPEAT = 10960,
        ID_COUNT,
        ID_REDIRECT,
        ID_FILE_NAME,
        ID_BROWSE,
        ID_SAVE,
        ID_LOAD,
    };

    CFindDialog() = default;
    CFindDialog(wxWindow* parent, wxWindowID id = ID_FIND_DIALOG, const wxString& caption = wxT("Find Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Takes a copy of the document's find settings and shows it.
    void UpdateDialogWithData(CPtlDocument* doc);
    // Takes the settings from the controls and hands them to the document.
    void GetDataFromDialog(CPtlDocument* doc);
    // The controls' settings as a record.
    const CFindCalculation& UpdateFindData();

    CGenGraph* GetGraph(int cursor) const { return m_cursor[cursor].graph; }

    bool m_auto_find = false;
    bool m_redirect_to_file = false;
    wxString m_redirect_file_name;

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    struct CursorControls
    {
        wxComboBox* rule = nullptr;
        wxSpinCtrlDouble* offset = nullptr;
        wxStaticText* channel_label = nullptr;
        wxComboBox* channel = nullptr;
        wxStaticText* mark_label = nullptr;
        wxTextCtrl* mark_text = nullptr;
        wxStaticText* high_label = nullptr;
        wxSpinCtrlDouble* high = nullptr;
        wxStaticText* low_label = nullptr;
        wxSpinCtrlDouble* low = nullptr;
        CGenGraph* graph = nullptr;
        wxCheckBox* add_mark = nullptr;
        wxTextCtrl* add_mark_text = nullptr;
        double top = 100.0;
        double bottom = 0.0;
    };

    void CreateControls();
    void CreateCursorControls(int cursor, wxSizer* parent_sizer);
    void UpdateDialogDataFromFindCalc();
    void OnOptionChanged(int cursor);
    void OnChannelChanged(int cursor);
    void UpdateGraphCursors(int cursor);
    void HandleFirstTime();
    void ResizeDialog();
    void ShowCount();

    void OnRuleSelected(int cursor);
    void OnThresholdFieldChanged(int cursor);
    void OnGraphThresholdChange(int cursor);
    void OnRepeatSelected(wxCommandEvent& event);
    void OnRedirectSelected(wxCommandEvent& event);
    void OnExportFileButtonClick(wxCommandEvent& event);
    // Asks for the results file; false when the choice was cancelled.
    bool ChooseExportFile();
    void OnSaveClick(wxCommandEvent& event);
    void OnOpenClick(wxCommandEvent& event);

    CFindCalculation m_find_calc;
    CPtlDocument* m_doc = nullptr;
    std::array<CursorControls, 2> m_cursor;
    wxStaticText* m_repeat_label = nullptr;
    wxComboBox* m_repeat = nullptr;
    wxSpinCtrl* m_count = nullptr;
    wxComboBox* m_redirect = nullptr;
    wxTextCtrl* m_file_name = nullptr;
    bool m_first_time = true;
    // The channel id of each entry of the channel lists.
    std::vector<int> m_channel_ids;
};
