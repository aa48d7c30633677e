// The text import dialog: the user describes a text file of numbers (speed of its rows, number
// of data columns, first data row and column, delimiters, decimal mark, channel titles and units,
// what happens to the current document) while seeing its beginning as raw text and a preview of
// the first ten data rows as the import would split them. It starts from an import record and
// returns a new one; it never imports.
#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "model/CTextImportParameters.h"

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

class CTextImportDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CTextImportDlg);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_SPEED = 10001;
    static constexpr int ID_LOAD_MODE = 10002;
    static constexpr int ID_NUM_CHANNELS = 10003;
    static constexpr int ID_START_ROW = 10004;
    static constexpr int ID_START_COLUMN = 10005;
    static constexpr int ID_TITLE_ROW = 10006;
    static constexpr int ID_UNITS_ROW = 10007;
    static constexpr int ID_TAB = 10008;
    static constexpr int ID_SPACE = 10009;
    static constexpr int ID_COLON = 10010;
    static constexpr int ID_COMMA = 10011;
    static constexpr int ID_SEMICOLON = 10012;
    static constexpr int ID_DECIMAL_COMMA = 10014;
    static constexpr int ID_RAW_TEXT = 10016;
    static constexpr int ID_PREVIEW = 10017;
    static constexpr int ID_TITLES = 10018;
    static constexpr int ID_UNITS_NOTE = 10019;
    // Rows of the preview and bytes of the raw text shown.
    static constexpr int PREVIEW_ROWS = 10;
    static constexpr size_t RAW_TEXT_BYTES = 1999;

    CTextImportDlg();
    // A column the file names no unit for takes `default_units[column]`, the unit of the channel
    // it becomes (empty: none); without an entry, "Volts".
    CTextImportDlg(wxWindow* parent, const CTextImportParameters& record, int num_analog_channels,
                   wxWindowID id = wxID_ANY, const wxString& caption = _("Text Import"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(700, 500),
                   long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER,
                   std::vector<wxString> default_units = {});

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = _("Text Import"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(700, 500),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    void CreateControls();

    void SetParameters(const CTextImportParameters& record);
    // Reads the controls back; when the file, a row, the first column, the channel count or the
    // delimiters changed since the titles and units were last filled, fills them again from the
    // file's title and units rows (a title or unit the user typed in the grid stays).
    void UpdateParameters();
    // Rebuilds the raw text and the preview.
    void ParseFile();
    CTextImportParameters GetParameters();
    // OK needs a delimiter: without one every line is a single column and no value would be
    // imported. Says so and keeps the dialog open.
    bool Validate() override;

    void OnTitleRowChanged(wxSpinEvent& event);
    void OnUnitRowChanged(wxSpinEvent& event);
    void OnDelimitersChanged(wxCommandEvent& event);
    void OnNumChChanged(wxSpinEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnPreview(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    bool IsPreviewPending() const { return m_preview_pending; }
    int GetPreviewLineCount() const { return m_num_lines; }

    wxChoice* m_load_mode_choice = nullptr;
    wxSpinCtrl* m_speed_spin = nullptr;
    wxSpinCtrl* m_num_channels_spin = nullptr;
    wxSpinCtrl* m_start_row_spin = nullptr;
    wxSpinCtrl* m_start_column_spin = nullptr;
    wxSpinCtrl* m_title_row_spin = nullptr;
    wxSpinCtrl* m_units_row_spin = nullptr;
    wxCheckBox* m_tab_check = nullptr;
    wxCheckBox* m_space_check = nullptr;
    wxCheckBox* m_semicolon_check = nullptr;
    wxCheckBox* m_comma_check = nullptr;
    wxCheckBox* m_colon_check = nullptr;
    wxCheckBox* m_decimal_check = nullptr;
    wxGrid* m_titles_grid = nullptr;
    // Says when the file names no units for some columns (empty otherwise).
    wxStaticText* m_units_note = nullptr;
    wxTextCtrl* m_raw_text = nullptr;
    wxGrid* m_preview_grid = nullptr;

private:
    void LoadRawText();
    // One title and unit per channel from the title and units rows of the file, where they lie
    // above the first data row, else from the record; then the grid shows them.
    void FillTitlesAndUnits();
    void WriteTitlesGrid();

    // What the titles and units were last filled from.
    struct Layout
    {
        wxString path;
        int title_row = 0;
        int units_row = 0;
        int start_row = 0;
        int start_column = 0;
        int channels = 0;
        wxString delimiters;
        bool operator==(const Layout&) const = default;
    };

    wxString m_file_path;
    float m_file_speed = 100.0f;
    int m_num_channels = 1;
    int m_start_row = 1;
    int m_start_column = 1;
    int m_title_row = 0;
    int m_units_row = 0;
    wxString m_delimiters;
    char m_decimal_point = '.';
    std::vector<wxString> m_titles;
    std::vector<wxString> m_units;
    // The record's titles, the channels' own units, and which grid cells the user typed.
    std::vector<wxString> m_record_titles;
    std::vector<wxString> m_default_units;
    std::vector<bool> m_title_typed;
    std::vector<bool> m_unit_typed;
    Layout m_filled_layout;
    bool m_filled = false;
    int m_num_lines = 0;
    bool m_preview_pending = false;
    int m_num_analog_channels = 0;
    CTextImportParameters m_record;
};
