// The export options dialog: title row, time column, one file per block, and how groups of N
// samples are reduced (value, mean, maximum or minimum). The caller fills it with
// PrepareForExport, shows it, and after OK turns the controls into the options with
// GetExportOptions.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "common/FileKinds.h"

class wxCheckBox;
class wxComboBox;
class wxSpinCtrl;

// What the export takes from the dialog.
struct ExportOptions
{
    int mode = 0; // 0 value, 1 mean, 2 maximum, 3 minimum
    int N = 1;    // group size, at least 1
    bool titles = true;
    bool time_column = true;
    bool file_per_block = true;
};

class CExportParametersDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CExportParametersDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10000;
    static constexpr int ID_TITLES = 10001;
    static constexpr int ID_TIMES = 10002;
    static constexpr int ID_SEPARATE = 10003;
    static constexpr int ID_MODE = 10004;
    static constexpr int ID_POINTS = 10005;

    CExportParametersDlg();
    CExportParametersDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Export Parameters"),
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Export Parameters"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void CreateControls();

    // Before showing: "Value at", N = 1, all boxes checked; the per-block box shows only for a
    // text export from the main chart, the title and time boxes not for MAT-files and series
    // files (hidden boxes stay checked).
    void PrepareForExport(FileKind kind, bool from_main_chart);
    // The options the controls hold: the mode from the selection, N at least 1, and the three
    // boxes' values whether shown or not.
    ExportOptions GetExportOptions() const;

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxCheckBox* m_titles_check = nullptr;
    wxCheckBox* m_times_check = nullptr;
    wxCheckBox* m_separate_check = nullptr;
    wxComboBox* m_mode_combo = nullptr;
    wxSpinCtrl* m_points_spin = nullptr;
};
