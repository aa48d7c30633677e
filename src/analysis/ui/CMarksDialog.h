// The marks dialog: every mark with its time of day, text, channel, visibility and value, to
// sort, edit, delete, export, print and go to; and the preset mark texts on a second page.
#pragma once

#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "analysis/CMarksTable.h"

class CSheet;
class wxGridEvent;
class wxMenu;
class wxNotebook;
class wxPanel;
class wxTextCtrl;

class CMarksDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CMarksDialog);

public:
    enum
    {
        ID_MARKS_DIALOG = 10800,
        ID_NOTEBOOK,
        ID_MARKS_PANEL,
        ID_MARK_SHEET,
        ID_MARK_DELETE,
        ID_MARK_GOTO,
        ID_MARK_EXPORT,
        ID_MARK_PRINT,
        ID_PRESET_TEXT,
        ID_PRESET_ADD,
        ID_PRESET_DELETE,
        ID_PRESET_PRINT,
        ID_PRESET_SHEET,
        ID_SHOW_ALL,
        ID_HIDE_ALL,
    };

    CMarksDialog() = default;
    CMarksDialog(wxWindow* parent, wxWindowID id = ID_MARKS_DIALOG, const wxString& caption = wxT("Marks Dialog"),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                 long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    void UpdateDialogWithMarks(const std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
                               wxDateTime file_start, wxArrayString& presets, wxString& heading);
    // The marks in time order (deleted ones with an invalid real time) and the preset texts as
    // the cells hold them.
    void GetMarksFromDialog(std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
                            wxArrayString& presets);

    // The menu of the "Show" label: "Show All" and "Hide All". Owned by the caller.
    static wxMenu* BuildShowMenu();

    CSheet* GetMarkSheet() const { return m_mark_sheet; }
    CSheet* GetPresetSheet() const { return m_preset_sheet; }
    wxNotebook* GetNotebook() const { return m_notebook; }
    const CMarksTable& GetTable() const { return m_table; }

    double m_goto_start_time = -1.0;
    double m_goto_end_time = -1.0;

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void CreateControls();
    void SetMarkGridValues();
    void UpdatePresetMarksSheet();
    void ReadPresetCells();
    std::vector<int> SelectedMarkRows() const;

    void OnSheetLabelClicked(wxGridEvent& event);
    void OnSheetLabelMenu(wxGridEvent& event);
    void OnMarkDeleteButtonClick(wxCommandEvent& event);
    void OnMarkGotoButtonClick(wxCommandEvent& event);
    void OnMarkExportButtonClick(wxCommandEvent& event);
    void OnPrintButtonClick(wxCommandEvent& event);
    void OnShowAll(wxCommandEvent& event);
    void OnHideAll(wxCommandEvent& event);
    void OnPresetAddButtonClick(wxCommandEvent& event);
    void OnPresetDeleteButtonClick(wxCommandEvent& event);

    CMarksTable m_table;
    wxNotebook* m_notebook = nullptr;
    wxPanel* m_marks_panel = nullptr;
    CSheet* m_mark_sheet = nullptr;
    CSheet* m_preset_sheet = nullptr;
    wxTextCtrl* m_preset_text = nullptr;
    wxDateTime m_file_start_time;
    wxString m_heading;
    wxArrayString m_preset_marks;
};
