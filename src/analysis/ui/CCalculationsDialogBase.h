// The frame every offline analysis module shares.
//
// A module is a modal dialog over the open document: the user selects a stretch of one recording
// with the two cursors of the raw-data strip, sets the module's parameters in the set-up panel and
// reads one results row per cycle (beat, breath, spike, sweep group ...) with summary rows below,
// beside an XY graph. This base owns the layout (raw-data strip, set-up panel, XY graph with its
// axes and graph-menu button, results sheet, button row and a status line), the binding to the
// document (analysis type, settings record, number format), the idle recalculation, the results
// sheet with its copies and exports, the table options, the help page, the graph picture and the
// analysis templates (".tvxatf").
//
// What a derived module does:
//  - Its constructor runs the default constructor, sets its configuration in its own Init
//    (m_num_labels, m_short_labels, m_long_labels, m_units, m_export_name, m_title_prefix,
//    m_help_page and where needed m_show_raw_data, m_no_table, m_missing_params), then its own
//    Create, which calls Create of this class (that builds the layout through CreateControls).
//  - CreateSetupPanelControls builds its controls in m_setup_panel, among them m_info_text,
//    m_cycle_list (id ID_CYCLE_LIST: selecting, double-clicking or ticking an item asks for a graph
//    update) and, where it has one, m_trace_table (id ID_TRACE_TABLE; column 1 shows the colours of
//    m_trace_colours). Spin controls that must recalculate bind their update event to
//    OnSpinctrlUpdated.
//  - Its UpdateDialogWithData(CPtlDocument*) calls UpdateBaseDialogWithData(doc, type) and then
//    LoadParameterData().
//  - LoadParameterData copies m_calc_data into its controls and ends with OnChChanged. The record
//    comes from the document or from a template file the user picked: LoadParameterData must
//    bounds-check every list it reads (m_channels, m_params, m_texts, the selections may be shorter
//    or far longer than the module uses, and hold NaN or huge values) and never allocate from a
//    count it reads there.
//  - OnChChanged reads the samples (m_raw_samples, m_num_samples), shows them in m_raw_graph and
//    sets m_recalc_pending.
//  - OnRawDataChanged (run on idle while m_recalc_pending is set) clears m_recalc_pending, reads
//    the cursors of m_raw_graph, computes m_sel_start, m_sel_duration, m_cycle_bounds,
//    m_num_rows, m_row_values (and m_row_texts), refills m_cycle_list with one ticked item per
//    row, stores its set-up values in m_calc_data and sets m_graph_pending. A long calculation
//    reports through GetProgress() and hands it to the data module's offline analyses.
//  - UpdateGraph (run on idle while m_graph_pending is set) clears m_graph_pending, draws the XY
//    graph and calls CalculateMeanSd() to fill the results sheet.
//  - SaveParameterData writes the controls into m_calc_data.
//  - OnGraphMenu builds the module's graph menu (items ID_COPY_GRAPH, ID_EXPORT_AVG and the scale
//    items reach this class) and shows it with ShowPopup.
// A module that keeps the base OnRawDataChanged (which only raises m_recalc_pending again) must
// override OnIdle as well, or every idle pass would ask for another one.
#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/icon.h>
#include <wx/string.h>

#include "analysis/CResultsTable.h"
#include "graphs/CRealPoint.h"
#include "model/COfflineCalcData.h"

class CAxisPanel;
class CDisplayChannel;
class CGenGraph;
class CMultiYAxisPanel;
class CProgress;
class CPtlDocument;
class CSheet;
class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCheckListBox;
class wxComboBox;
class wxGauge;
class wxMenu;
class wxPanel;
class wxSpinEvent;
class wxSplitterEvent;
class wxSplitterWindow;
class wxStaticText;
class wxTextCtrl;

class CCalculationsDialogBase : public wxDialog
{
public:
    // The identities the base binds; a derived dialog gives its cycle list, trace table and graph
    // menu items these same identities.
    enum
    {
        ID_TOP_SPLITTER = 10001,
        ID_RAW_PANEL = 10002,
        ID_LOWER_PANEL = 10003,
        ID_RAW_GRAPH = 10004,
        ID_COPY = 10005,
        ID_EXPORT = 10006,
        ID_ALGORITHMS = 10007,
        ID_TABLE_OPTIONS = 10008,
        ID_CYCLE_LIST = 10009,
        ID_UPPER_PANEL = 10010,
        ID_SETUP_PANEL = 10011,
        ID_GRAPH_PANEL = 10012,
        ID_Y_AXIS = 10013,
        ID_MULTI_Y_AXIS = 10014,
        ID_GRAPH_MENU_BUTTON = 10015,
        ID_XY_GRAPH = 10016,
        ID_X_AXIS = 10017,
        ID_TABLE = 10021,
        ID_SET_X_SCALE = 10022,
        ID_SET_Y_SCALE = 10023,
        ID_AUTOSCALE_X = 10024,
        ID_AUTOSCALE_Y = 10025,
        ID_EXPORT_AVG = 10026,
        ID_LOAD_TEMPLATE = 10027,
        ID_SAVE_TEMPLATE = 10028,
        ID_COPY_GRAPH = 10029,
        ID_TRACE_TABLE = 10031,
        ID_STATUS_STOP = 10032,
        ID_SET_SCALE_DIALOG = 16450,
        ID_MENU_AUTOSIZE = 12194,
        ID_MENU_SELECT_ALL = 12196,
        ID_MENU_COPY_SELECTION = 12197,
        ID_TABLE_SPLITTER = 12222,
        ID_SETUP_SPLITTER = 16583,
    };

    CCalculationsDialogBase();
    CCalculationsDialogBase(wxWindow* parent, wxWindowID id, const wxString& caption,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                            long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    ~CCalculationsDialogBase() override;

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    // Builds the layout; calls CreateSetupPanelControls once, after the set-up panel exists.
    void CreateControls();
    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    // Binds the dialog to `doc` as analysis type `type`; 1.
    int UpdateBaseDialogWithData(CPtlDocument* doc, int type);
    // SaveParameterData, then the record (owned by the dialog: the caller copies it).
    COfflineCalcData* GetAnalysisSettings();
    // The picture of the graph panel: its axes and button as shown, the XY graph from its GL
    // read-back.
    wxBitmap CopyGraph();

    // The columns from the record's bit set (one row, no values).
    void OnUpdateTableColumns();
    // Fills the results sheet from the current results (rows, values, summary block).
    void CalculateMeanSd();

    // Status line and gauge of the dialog, as the one progress interface; handed to the data
    // module's offline analyses. While the gauge shows (a value of 0 or more until a negative
    // one), a yield takes the user's input too, the rest of the dialog is disabled and the "Stop"
    // button beside the gauge asks the calculation to stop (IsCancelRequested). A run that is not
    // ended by a negative gauge value ends at the next idle pass.
    CProgress* GetProgress();

    // Pop-up menus (the sheet menu and the modules' graph menus) go through this hook when one is
    // set; otherwise they pop up at the pointer.
    using PopupHook = std::function<void(wxWindow& owner, wxMenu& menu)>;
    static void SetPopupHook(PopupHook hook);
    // The sheet menu: "AutoSize" and "Copy Selection".
    static wxMenu* CreateTableMenu();

    // ---- Virtual operations of the modules
    virtual void OnIdle(wxIdleEvent& event);
    virtual void OnGraphMenu(wxCommandEvent&) {}
    virtual void CreateSetupPanelControls() {}
    virtual void OnChChanged() {}
    virtual void OnRawDataChanged() { m_recalc_pending = true; }
    virtual void UpdateGraph() {}
    virtual void LoadParameterData();
    virtual void SaveParameterData() {}
    virtual void OnAlgorithms(wxCommandEvent& event);
    virtual void OnSetXScale(wxCommandEvent&) {}
    virtual void OnSetYScale(wxCommandEvent&) {}
    virtual void OnAutoScaleXAxis(wxCommandEvent&) {}
    virtual void OnAutoScaleYAxis(wxCommandEvent&) {}
    virtual void OnLoadTemplate(wxCommandEvent& event);
    virtual void OnSaveTemplate(wxCommandEvent& event);
    virtual void OnYAxisScaleChanged(wxCommandEvent&) {}
    virtual void OnXAxisScaleChanged(wxCommandEvent&) {}
    virtual void OnTableCellSelected(wxGridEvent&) {}
    virtual void ExportAvgData(wxString& /*path*/) {}

    // ---- Handlers of the base
    void OnCursorsChange(wxCommandEvent&) { m_recalc_pending = true; }
    void OnUpdateGraph(wxCommandEvent&) { m_graph_pending = true; }
    void OnSpinctrlUpdated(wxSpinEvent&) { m_recalc_pending = true; }
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSplitterChange(wxSplitterEvent& event);
    void OnDataCopy(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnTableOptions(wxCommandEvent& event);
    void OnExportAvgData(wxCommandEvent& event);
    void OnCopyGraph(wxCommandEvent& event);
    void OnTableRightClickMenu(wxGridEvent& event);
    void OnTableMenu(wxGridEvent& event);
    void OnMenuAutoSizeClick(wxCommandEvent& event);
    void OnTableSelectAll(wxCommandEvent& event);
    void OnMenuCopySelection(wxCommandEvent& event);
    void OnDisplayTableCellSelected(wxGridEvent& event);

    // ---- Texts of the copies and exports
    // The "Copy" text; with `comma` the comma-separated export's text.
    wxString BuildCopyText(bool comma);
    // The "Copy Selection" text.
    wxString BuildSelectionText() const;
    // Writes the export of file-dialog filter `filter` to `path` (0 tab-separated text, 1
    // comma-separated text, 2 PNG, 3 JPEG image of the graph panel): the filter decides the type,
    // whatever the path's extension. False when nothing complete was written.
    bool ExportTo(const wxString& path, int filter);

    // ---- Controls made by the base (owned by the window hierarchy)
    wxSplitterWindow* m_top_splitter;
    CGenGraph* m_raw_graph;
    wxSplitterWindow* m_table_splitter;
    wxPanel* m_upper_panel;
    wxSplitterWindow* m_setup_splitter;
    wxPanel* m_setup_panel;
    wxPanel* m_graph_panel;
    CAxisPanel* m_y_axis;
    CMultiYAxisPanel* m_multi_y_axis;
    wxBitmapButton* m_graph_menu_button;
    CGenGraph* m_xy_graph;
    CAxisPanel* m_x_axis;
    CSheet* m_table;
    wxStaticText* m_status_text;
    wxGauge* m_status_gauge;
    // Shown with the gauge: asks the running calculation to stop.
    wxButton* m_status_stop;
    // ---- Controls made by the derived dialog and used by the base
    wxTextCtrl* m_info_text;
    wxCheckListBox* m_cycle_list;
    CSheet* m_trace_table;

    // ---- Configuration (Init, then the derived Init)
    bool m_show_raw_data;
    bool m_no_table;
    int m_num_labels;
    const wxString* m_short_labels;
    const wxString* m_long_labels;
    std::vector<wxString> m_units;
    wxString m_export_name;
    wxString m_title_prefix;
    const wxString* m_help_page;
    std::bitset<128> m_missing_params;
    int m_axis_width;
    int m_autosize_countdown;

    // ---- Document binding
    CPtlDocument* m_doc;
    wxString m_file_name;
    int m_analysis_type;
    wxString m_number_format;
    COfflineCalcData m_calc_data;
    std::bitset<128> m_table_columns;
    int m_time_of_day;

    // ---- Results of the derived calculation
    int m_num_rows;
    std::vector<std::vector<double>> m_row_values;
    std::vector<wxString> m_row_texts;
    wxDateTime m_sel_start;
    double m_sel_duration;
    std::vector<int> m_cycle_bounds;
    wxString m_report;
    std::vector<float> m_raw_samples;
    int m_num_samples;
    // 1 when the sheet's first row holds the units.
    int m_units_row;

    // ---- Graph work storage of the derived dialog's XY graph
    std::vector<std::vector<CRealPoint>*> m_graph_series;
    std::vector<wxColour> m_series_colours;
    std::vector<int> m_series_styles;
    std::vector<wxColour> m_trace_colours;
    std::vector<wxString> m_cursor_labels;
    std::vector<float> m_cursor_positions;
    std::vector<float> m_cursor_values;
    int m_graph_view;
    double m_xy_scale[4];

    // ---- Pending work, consumed by OnIdle
    bool m_recalc_pending;
    bool m_graph_pending;

    // The cells last put in the results sheet.
    const CResultsTable& GetResultsTable() const { return m_results; }

protected:
    // The results table, for a module to set the forms of its columns (counts, exact values,
    // rates) once; the sheet's fill keeps them.
    CResultsTable& ResultsTableForms() { return m_results; }
    // Shows `menu` (taken over) at the pointer, or hands it to the pop-up hook.
    void ShowPopup(wxMenu* menu);
    // An error box with `message` (caption "Message").
    void ShowMessage(const wxString& message);
    // The tick of each results row in m_cycle_list (all ticked without a list).
    std::vector<bool> CycleTicks() const;
    // The "Set Scale Dialog" over `max` and `min`; on OK with a usable scale both take the
    // entries and the answer is true.
    bool AskScale(double& max, double& min);
    // Writes `text` as UTF-8 to `path` through the safe save; false when nothing complete was
    // written.
    static bool WriteExportText(const wxString& path, const wxString& text);
    // Fills a module's channel box from the document's channel titles in ascending id order (the
    // id as each item's client data) and selects `wanted`, else the first item. `with_none` puts
    // "None" (client data NO_CHANNEL) first, selected unless `wanted` is present.
    void FillChannelChoice(wxComboBox& combo, int wanted, bool with_none = false);
    // The client data of a channel box's "None" item.
    static constexpr int NO_CHANNEL = 1000;
    // The id of the channel box's selected item; 0 when none is selected.
    static int ChosenChannel(const wxComboBox* combo);
    // Number `index` of a settings record within [lo, hi]; false for a missing or non-finite entry
    // (the record may come from any file).
    static bool RecordNumber(const std::vector<double>& params, size_t index, double lo, double hi, double& out);
    // The size a module dialog opens at: `asked`, grown to the least size that shows every control
    // of every pane whole (which also becomes the dialog's least size and each pane's) and kept
    // within the screen; the dialog centred.
    void SetModuleOpeningSize(const wxSize& asked);
    // The module dialogs' last steps of Create: the opening size (SetModuleOpeningSize), the
    // dialog maximised, the scale menus of both axis panels on, the set-up sash at half the width.
    void FinishModuleLayout(const wxSize& asked);
    // Gives `splitter` the module dialogs' least pane size, so a pane dragged to the edge, or put
    // there by a stored sash position, keeps room for its controls and its sash stays in reach.
    static void KeepPanesUsable(wxSplitterWindow* splitter);
    // Puts the set-up sash at half the dialog's width.
    void HalveSetupPanes();
    // Puts the results table's sash so that the panes above it keep their least height and the
    // table has the rest of the height, up to half of it.
    void PlaceTableSash();
    // Both axis panels take the minor divisions of the document's display settings, without a
    // document those of the shown display (nothing changes without either).
    void ApplyDisplayMinorGrid();
    // The first channel of the record from channel box `combo`: false when nothing is selected
    // (then nothing changes). Otherwise `id` and entry 0 of the record's channel list take the
    // selected id and `channel` the document's display channel of it (nullptr without one).
    bool TakeChosenChannel(const wxComboBox* combo, int& id, CDisplayChannel*& channel);

private:
    class CStatusProgress;
    void BindEvents();

    CResultsTable m_results;
    std::unique_ptr<CStatusProgress> m_progress;
    bool m_in_idle_work = false;

    wxDECLARE_DYNAMIC_CLASS(CCalculationsDialogBase);
};
