// The between-cursor calculations dialog: one channel's displayed samples with two cursors, the
// parameters of one mode (spirometry, ECG, blood pressure or peak analysis) measured between
// them at every cursor move, numbered rows kept on a press of the row labels, and the ticked
// parameters handed back as text for the journal.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "analysis/CAdvCalcCore.h"

class CDisplayChannel;
class CGenGraph;
class CSheet;
class wxComboBox;
class wxGridEvent;
class wxIdleEvent;
class wxListBox;
class wxSpinCtrl;
class wxSpinCtrlDouble;

class CAdvCalcDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CAdvCalcDlg);

public:
    enum
    {
        ID_ADVCALC_DIALOG = 10700,
        ID_GRAPH,
        ID_SHEET,
        ID_EXPORT_LIST,
        ID_PEAK_TYPE,
        ID_ZERO_TIME,
        ID_WIDTH_LEVEL,
        ID_UPPER_LEVEL,
        ID_LOWER_LEVEL,
    };

    CAdvCalcDlg() = default;
    CAdvCalcDlg(wxWindow* parent, CDisplayChannel* channel, int mode, unsigned long export_mask,
                wxWindowID id = ID_ADVCALC_DIALOG, const wxString& caption = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 500),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // The ticked parameters of every row, each value followed by `separator`, the labels first;
    // also takes the ticks as the export mask.
    wxString GetValues(const wxString& separator);
    unsigned long GetExportIndices() const { return m_export_indices; }

    // Measures between the graph's cursors and writes the "Save" row; a failed run leaves it.
    // Cursor moves are gathered and measured once when the dialog next falls idle.
    void CalculateData();

    CGenGraph* GetGraph() const { return m_graph; }
    CSheet* GetSheet() const { return m_sheet; }
    wxListBox* GetExportList() const { return m_export_list; }

    static bool ShowToolTips() { return true; }
    // The spirometry picture for "rc/spiro_cal.xpm", a null bitmap for any other name.
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void CreateControls();
    void CreateDataTable();
    void OnCursorsChange(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnLeftDownCalcSheet(wxGridEvent& event);

    CGenGraph* m_graph = nullptr;
    CSheet* m_sheet = nullptr;
    wxListBox* m_export_list = nullptr;
    wxComboBox* m_peak_type = nullptr;
    wxSpinCtrlDouble* m_zero_time = nullptr;
    wxSpinCtrl* m_width_level = nullptr;
    wxSpinCtrl* m_upper_level = nullptr;
    wxSpinCtrl* m_lower_level = nullptr;
    CDisplayChannel* m_display_channel = nullptr;
    int m_mode = 0;
    std::vector<double> m_values;
    wxArrayString m_texts;
    unsigned long m_export_indices = 0;
    int m_num_params = 0;
    // A cursor move waits for the next idle time to be measured.
    bool m_recalc_pending = false;
};
