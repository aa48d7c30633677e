/*
 * Builds and runs the frame that the calculation dialogs share: a raw-data strip with cursors, a
 * set-up panel, an XY graph with axes, a results sheet and a status line. Derived dialogs supply
 * the set-up controls, the analysis and the drawing through virtual methods, while this code binds
 * the events and calls them. Handlers mostly just raise m_recalc_pending or m_graph_pending, and
 * OnIdle does the work later, recalculation before graph. The settings live in m_calc_data, a copy
 * taken from the document, which templates and the table options replace or change. A dialog needs
 * Init, then Create, then UpdateBaseDialogWithData, in that order.
 */
#include "analysis/ui/CCalculationsDialogBase.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/busyinfo.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "analysis/TableOptionsSelection.h"
#include "analysis/ui/COfflineCalculationsOptionsDialog.h"
#include "app/CPtlDocument.h"
#include "app/ui/CHtmlDialog.h"
#include "common/Events.h"
#include "common/HelpPages.h"
#include "common/Progress.h"
#include "common/ResultLabels.h"
#include "common/SafeSave.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/ChannelChartImages.h"
#include "graphs/ui/ChannelCommands.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CCalculationsDialogBase, wxDialog);

namespace {

const wxChar kAnalysisTemplateWildcard[] = wxT("Tovix Analysis Template file (*.tvxatf)|*.tvxatf");

// One hook shared by all dialogs of this kind. As a local static it is made at first use, so it
// does not depend on the order in which source files set up their globals.
CCalculationsDialogBase::PopupHook& BasePopupHookSlot()
{
    static CCalculationsDialogBase::PopupHook hook;
    return hook;
}

// The text as UTF-8 bytes, line ends as they stand.
bool WriteUtf8Text(const wxString& path, const wxString& text)
{
    // The count compared below is in bytes, not characters: "é" is one character but two bytes in
    // UTF-8. A short write makes the callback report failure.
    const wxScopedCharBuffer bytes = text.utf8_str();
    return SafeSaveFile(path, [&bytes](wxOutputStream& out) {
        out.Write(bytes.data(), bytes.length());
        return out.LastWrite() == bytes.length();
    });
}

// Encodes the picture in memory first, so a picture that cannot be encoded fails before the target
// path is touched.
bool WriteExportImage(const wxString& path, const wxImage& image, wxBitmapType type)
{
    if (!image.IsOk())
        return false;
    // wxWidgets can save only formats whose handler is registered. The lookup keeps a second
    // export from adding another handler; the list owns the one added.
    if (type == wxBITMAP_TYPE_PNG && !wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (type == wxBITMAP_TYPE_JPEG && !wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    wxMemoryOutputStream encoded;
    if (!image.SaveFile(encoded, type))
        return false;
    // The bytes stay inside the stream's own buffer, so `encoded` has to outlive the write below.
    const wxStreamBuffer* buffer = encoded.GetOutputStreamBuffer();
    const size_t size = encoded.GetLength();
    const char* start = static_cast<const char*>(buffer->GetBufferStart());
    return SafeSaveFile(path, [start, size](wxOutputStream& out) {
        out.Write(start, size);
        return out.LastWrite() == size;
    });
}

} // namespace

// The dialog's status line and gauge as the one progress interface.
class CCalculationsDialogBase::CStatusProgress : public CProgress
{
public:
    explicit CStatusProgress(CCalculationsDialogBase& owner) : m_owner(owner) {}

    void SetStatusText(const wxString& text) override
    {
        if (m_owner.m_status_text)
            m_owner.m_status_text->SetLabel(text);
    }
    // The value also drives the run: the first one of zero or more begins it and disables the
    // dialog, a negative one ends it, and anything above 100 shows as 100.
    void SetGaugeValue(int value) override
    {
        if (value < 0) {
            End();
            return;
        }
        if (!m_running)
            Begin();
        if (m_owner.m_status_gauge)
            m_owner.m_status_gauge->SetValue(std::min(value, 100));
    }
    void SetLabelText(const wxString& text) override { SetStatusText(text); }
    void Yield() override
    {
        // Without an active loop there is nothing to process, and a loop that is already yielding
        // must not be entered again.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (!loop || loop->IsYielding())
            return;
        // Input reaches only the Stop button while a run shows its gauge; otherwise only repaints.
        loop->YieldFor(m_running ? wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT : wxEVT_CATEGORY_UI);
    }
    bool IsCancelRequested() const override { return m_cancel; }

    bool IsRunning() const { return m_running; }
    // A request made while nothing runs is dropped, so it cannot cancel the next run.
    void RequestCancel() { m_cancel = m_running; }

    // May be called at any time; it does nothing unless a run is open. It also clears the cancel
    // request, so a calculation has to ask IsCancelRequested before its run is ended.
    void End()
    {
        if (!m_running)
            return;
        m_running = false;
        m_cancel = false;
        for (wxWindow* window : m_disabled)
            window->Enable();
        m_disabled.clear();
        ShowGauge(false);
    }

private:
    void Begin()
    {
        m_running = true;
        m_cancel = false;
        m_disabled.clear();
        // Only direct children are disabled, which blocks whatever they contain as well. Those
        // already disabled are not noted, so End does not enable a control that was off before the
        // run.
        for (wxWindow* child : m_owner.GetChildren())
            if (child != m_owner.m_status_stop && child != m_owner.m_status_gauge && child != m_owner.m_status_text &&
                child->IsEnabled()) {
                child->Disable();
                m_disabled.push_back(child);
            }
        ShowGauge(true);
    }
    // Gauge and Stop button appear and vanish together. The row is laid out again because hidden
    // windows take no room in a sizer, and the status text gains or loses that width.
    void ShowGauge(bool show)
    {
        for (wxWindow* window : {static_cast<wxWindow*>(m_owner.m_status_gauge),
                                 static_cast<wxWindow*>(m_owner.m_status_stop)})
            if (window)
                window->Show(show);
        if (m_owner.m_status_gauge && m_owner.m_status_gauge->GetContainingSizer())
            m_owner.m_status_gauge->GetContainingSizer()->Layout();
    }

    CCalculationsDialogBase& m_owner;
    bool m_running = false;
    bool m_cancel = false;
    // The windows the current run disabled; empty between runs.
    std::vector<wxWindow*> m_disabled;
};

CCalculationsDialogBase::CCalculationsDialogBase()
{
    Init();
}

CCalculationsDialogBase::CCalculationsDialogBase(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    // While this constructor runs, virtual calls stop at this class. A derived dialog that wants
    // its own set-up controls therefore calls Create from its own constructor or later.
    Create(parent, id, caption, pos, size, style);
}

// Defined here because the progress object is held by a unique_ptr, and its class is complete only
// in this file.
CCalculationsDialogBase::~CCalculationsDialogBase() = default;

// Sets every control pointer to null and gives the record, the results and the view their starting
// values. The nulls matter after Create too: a dialog without raw data never gets m_top_splitter
// or m_raw_graph, and one without a table keeps m_table null, which the handlers test.
void CCalculationsDialogBase::Init()
{
    m_top_splitter = nullptr;
    m_raw_graph = nullptr;
    m_table_splitter = nullptr;
    m_upper_panel = nullptr;
    m_setup_splitter = nullptr;
    m_setup_panel = nullptr;
    m_graph_panel = nullptr;
    m_y_axis = nullptr;
    m_multi_y_axis = nullptr;
    m_graph_menu_button = nullptr;
    m_xy_graph = nullptr;
    m_x_axis = nullptr;
    m_table = nullptr;
    m_status_text = nullptr;
    m_status_gauge = nullptr;
    m_status_stop = nullptr;
    m_info_text = nullptr;
    m_cycle_list = nullptr;
    m_trace_table = nullptr;

    // A derived Init may change this and the next settings, but only before Create, since
    // CreateControls reads them to decide which panes to make.
    m_show_raw_data = true;
    m_no_table = false;
    m_num_labels = ONLINE_PVLOOP_COLUMNS;
    m_short_labels = Online_PVLOOP_Short_Labels;
    m_long_labels = Online_PVLOOP_Long_Labels;
    m_units.clear();
    m_export_name = wxT("PVLoop Data");
    m_title_prefix.clear();
    m_help_page = nullptr;
    m_missing_params.reset();
    m_axis_width = 60;
    // Fills of the sheet that still size its columns; CalculateMeanSd counts it down.
    m_autosize_countdown = 2;

    m_doc = nullptr;
    m_file_name.clear();
    m_analysis_type = 0;
    m_number_format = CResultsTable::NumberFormat(3);
    m_calc_data = COfflineCalcData();
    // Needs the fresh record and m_num_labels, both set above.
    m_table_columns = CResultsTable::ShownColumns(m_calc_data.m_columns, m_num_labels);
    m_time_of_day = 0;

    m_num_rows = 0;
    m_row_values.clear();
    m_row_texts.clear();
    m_sel_start = wxDateTime::Now();
    m_sel_duration = 0.0;
    m_cycle_bounds.clear();
    m_report.clear();
    m_raw_samples.clear();
    m_num_samples = 0;
    m_units_row = 0;

    m_graph_series.clear();
    m_series_colours.clear();
    m_series_styles.clear();
    m_trace_colours.clear();
    m_cursor_labels.clear();
    m_cursor_positions.clear();
    m_cursor_values.clear();
    m_graph_view = 0;
    // Each pair holds the maximum before the minimum; entries 2 and 3 are the Y axis.
    m_xy_scale[0] = 1.0;
    m_xy_scale[1] = 0.0;
    m_xy_scale[2] = 1.0;
    m_xy_scale[3] = 0.0;

    m_recalc_pending = false;
    m_graph_pending = false;
}

bool CCalculationsDialogBase::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    // Command events stop at this dialog and do not climb on to its parent window, where equal ids
    // could be bound to something else.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
    CreateControls();
    BindEvents();
    return true;
}

wxBitmap CCalculationsDialogBase::GetBitmapResource(const wxString& name)
{
    if (name == wxT("rc/file_save.xpm"))
        return wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_BUTTON);
    return wxNullBitmap;
}

// Nests the panes from the outside in: raw strip over the lower panel, the upper panel over the
// sheet, and the set-up panel beside the graph. Without raw data the lower panel sits directly in
// the dialog; without a table the upper panel fills its splitter alone.
void CCalculationsDialogBase::CreateControls()
{
    const long sunken = wxSUNKEN_BORDER;
    const long splitter_style = wxSP_3D | wxSP_3DBORDER | wxSP_LIVE_UPDATE;
    auto* main_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(main_sizer);

    wxPanel* lower_panel = nullptr;
    wxPanel* raw_panel = nullptr;
    if (m_show_raw_data) {
        m_top_splitter = new wxSplitterWindow(this, ID_TOP_SPLITTER, wxDefaultPosition, wxSize(100, 100), splitter_style);
        KeepPanesUsable(m_top_splitter);
        raw_panel = new wxPanel(m_top_splitter, ID_RAW_PANEL, wxDefaultPosition, wxSize(700, 100));
        auto* raw_sizer = new wxBoxSizer(wxVERTICAL);
        raw_panel->SetSizer(raw_sizer);
        m_raw_graph = new CGenGraph(raw_panel, ID_RAW_GRAPH, wxDefaultPosition, wxSize(700, 80), sunken,
                                    wxT("PV Data"), 1);
        raw_sizer->Add(m_raw_graph, 1, wxEXPAND | wxALL, 2);
        raw_sizer->Add(new wxStaticText(raw_panel, wxID_STATIC, _("Using the 2 cursors, select a region to analyse")),
                       0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        lower_panel = new wxPanel(m_top_splitter, ID_LOWER_PANEL);
    } else {
        lower_panel = new wxPanel(this, ID_LOWER_PANEL);
        main_sizer->Add(lower_panel, 1, wxEXPAND);
    }

    auto* lower_sizer = new wxBoxSizer(wxVERTICAL);
    lower_panel->SetSizer(lower_sizer);
    m_table_splitter = new wxSplitterWindow(lower_panel, ID_TABLE_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                            splitter_style);
    KeepPanesUsable(m_table_splitter);
    m_upper_panel = new wxPanel(m_table_splitter, ID_UPPER_PANEL);
    auto* upper_sizer = new wxBoxSizer(wxVERTICAL);
    m_upper_panel->SetSizer(upper_sizer);
    m_setup_splitter = new wxSplitterWindow(m_upper_panel, ID_SETUP_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                            splitter_style);
    KeepPanesUsable(m_setup_splitter);

    m_setup_panel = new wxPanel(m_setup_splitter, ID_SETUP_PANEL, wxDefaultPosition, wxDefaultSize, sunken);
    // The derived dialog fills the set-up panel here. Graph, axes, sheet and status line are still
    // null at this point.
    CreateSetupPanelControls();

    m_graph_panel = new wxPanel(m_setup_splitter, ID_GRAPH_PANEL, wxDefaultPosition, wxDefaultSize, sunken);
    auto* graph_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_graph_panel->SetSizer(graph_sizer);
    auto* left_column = new wxBoxSizer(wxVERTICAL);
    graph_sizer->Add(left_column, 0, wxEXPAND);
    m_y_axis = new CAxisPanel(m_graph_panel, ID_Y_AXIS, wxDefaultPosition, wxSize(m_axis_width, -1));
    left_column->Add(m_y_axis, 1, 0);
    m_multi_y_axis = new CMultiYAxisPanel(m_graph_panel, ID_MULTI_Y_AXIS, wxDefaultPosition, wxSize(m_axis_width, -1));
    left_column->Add(m_multi_y_axis, 1, 0);
    // Both Y axis panels share one column, and the one with several axes starts hidden, so the
    // plain axis has the room.
    m_multi_y_axis->Hide();
    // The button is 20 narrower than the axis column, 40 for the usual 60, and at least 8 however
    // narrow the column is.
    const int button_side = std::max(m_axis_width - 20, 8);
    m_graph_menu_button = new wxBitmapButton(m_graph_panel, ID_GRAPH_MENU_BUTTON, wxBitmap(downarrow_xpm),
                                             wxDefaultPosition, wxSize(button_side, button_side));
    m_graph_menu_button->SetToolTip(_("Graph menu"));
    left_column->Add(m_graph_menu_button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

    auto* right_column = new wxBoxSizer(wxVERTICAL);
    graph_sizer->Add(right_column, 1, wxEXPAND);
    m_xy_graph = new CGenGraph(m_graph_panel, ID_XY_GRAPH, wxDefaultPosition, wxSize(250, 250), 0, wxT("XY Graph"), 2);
    m_xy_graph->SetNumCursors(0, true, 1);
    m_xy_graph->m_graph_type = 6;
    right_column->Add(m_xy_graph, 1, wxEXPAND);
    m_x_axis = new CAxisPanel(m_graph_panel, ID_X_AXIS, wxDefaultPosition, wxSize(-1, m_axis_width));
    right_column->Add(m_x_axis, 0, wxEXPAND);
    // Possible only now that both axis panels exist.
    m_xy_graph->SetAxis(m_x_axis, m_y_axis);

    m_setup_splitter->SplitVertically(m_setup_panel, m_graph_panel);
    upper_sizer->Add(m_setup_splitter, 1, wxEXPAND);
    m_setup_splitter->SetSashGravity(0.5);

    if (m_no_table) {
        m_table_splitter->Initialize(m_upper_panel);
    } else {
        m_table = new CSheet(m_table_splitter, ID_TABLE, wxDefaultPosition, wxSize(-1, 100), wxWANTS_CHARS | sunken,
                             wxT("wxSheet"));
        // A placeholder of one cell; OnUpdateTableColumns makes the real columns once a record is
        // known.
        m_table->CreateGrid(1, 1);
        m_table->EnableEditing(false);
        m_table_splitter->SplitHorizontally(m_upper_panel, m_table);
        // The table and the panes above it share the room the dialog gains.
        m_table_splitter->SetSashGravity(0.5);
    }
    lower_sizer->Add(m_table_splitter, 1, wxEXPAND);

    if (m_show_raw_data) {
        m_top_splitter->SplitHorizontally(raw_panel, lower_panel, 100);
        main_sizer->Add(m_top_splitter, 1, wxEXPAND);
        // With gravity 0 the raw strip keeps its height when the dialog grows, and the panes below
        // take the gain.
        m_top_splitter->SetSashGravity(0.0);
    }
    // A provisional place, made before the dialog has its real size; PlaceTableSash works out the
    // lasting one.
    m_table_splitter->SetSashPosition(400);

    auto* status_row = new wxBoxSizer(wxHORIZONTAL);
    main_sizer->Add(status_row, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_status_text = new wxStaticText(this, wxID_STATIC, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    status_row->Add(m_status_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_status_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(150, 14));
    status_row->Add(m_status_gauge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_status_gauge->Hide();
    m_status_stop = new wxButton(this, ID_STATUS_STOP, _("Stop"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    status_row->Add(m_status_stop, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_status_stop->Hide();

    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    main_sizer->Add(button_row, 0, wxEXPAND);
    const struct
    {
        int id;
        const char* label;
    } buttons[] = {{ID_COPY, "Copy"},
                   {ID_EXPORT, "Export"},
                   {ID_ALGORITHMS, "Algorithms"},
                   {ID_TABLE_OPTIONS, "Table Options"},
                   {ID_LOAD_TEMPLATE, "Load Template"},
                   {ID_SAVE_TEMPLATE, "Save Template"}};
    for (const auto& b : buttons)
        button_row->Add(new wxButton(this, b.id, wxGetTranslation(wxString::FromUTF8(b.label))), 0,
                        wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* standard = new wxStdDialogButtonSizer;
    standard->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    standard->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    // Has to follow the AddButton calls: it puts the added buttons in the platform's usual order.
    standard->Realize();
    button_row->Add(standard, 1, wxALL, 5);
}

// Every binding is on the dialog itself, by id, for events that climb from the controls. A control
// that was not made simply sends none, so no pointer needs testing here. A derived Create adds its
// own bindings after this.
void CCalculationsDialogBase::BindEvents()
{
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CCalculationsDialogBase::OnCursorsChange, this, ID_RAW_GRAPH);
    // Highlighting, double-clicking and ticking a cycle all lead to the same handler, as each of
    // them changes what the graph shows.
    Bind(wxEVT_LISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_CYCLE_LIST);
    Bind(wxEVT_LISTBOX_DCLICK, &CCalculationsDialogBase::OnUpdateGraph, this, ID_CYCLE_LIST);
    Bind(wxEVT_CHECKLISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_CYCLE_LIST);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnGraphMenu, this, ID_GRAPH_MENU_BUTTON);
    Bind(wxEVT_CONTEXT_MENU, &CCalculationsDialogBase::OnContextMenu, this);
    // A right click on the canvas reaches this dialog as the canvas's own context-menu event.
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnSetXScale, this, ID_SET_X_SCALE);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnSetYScale, this, ID_SET_Y_SCALE);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnAutoScaleXAxis, this, ID_AUTOSCALE_X);
    Bind(wxEVT_TVX_AXIS_AUTOSCALE, &CCalculationsDialogBase::OnAutoScaleXAxis, this, ID_X_AXIS);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnAutoScaleYAxis, this, ID_AUTOSCALE_Y);
    Bind(wxEVT_TVX_AXIS_AUTOSCALE, &CCalculationsDialogBase::OnAutoScaleYAxis, this, ID_Y_AXIS);
    Bind(wxEVT_TVX_AXIS_CHANGESCALE, &CCalculationsDialogBase::OnYAxisScaleChanged, this, ID_Y_AXIS);
    Bind(wxEVT_TVX_AXIS_CHANGESCALE, &CCalculationsDialogBase::OnXAxisScaleChanged, this, ID_X_AXIS);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnExportAvgData, this, ID_EXPORT_AVG);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnCopyGraph, this, ID_COPY_GRAPH);
    for (int id : {static_cast<int>(ID_TOP_SPLITTER), static_cast<int>(ID_TABLE_SPLITTER),
                   static_cast<int>(ID_SETUP_SPLITTER)})
        Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CCalculationsDialogBase::OnSplitterChange, this, id);
    Bind(wxEVT_IDLE, &CCalculationsDialogBase::OnIdle, this);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The progress object is made at its first use, so there may be none yet.
            if (m_progress)
                m_progress->RequestCancel();
        },
        ID_STATUS_STOP);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnDataCopy, this, ID_COPY);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnExport, this, ID_EXPORT);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnAlgorithms, this, ID_ALGORITHMS);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnTableOptions, this, ID_TABLE_OPTIONS);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnLoadTemplate, this, ID_LOAD_TEMPLATE);
    Bind(wxEVT_BUTTON, &CCalculationsDialogBase::OnSaveTemplate, this, ID_SAVE_TEMPLATE);
    Bind(wxEVT_GRID_SELECT_CELL, &CCalculationsDialogBase::OnTableCellSelected, this, ID_TABLE);
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CCalculationsDialogBase::OnTableRightClickMenu, this, ID_TABLE);
    Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CCalculationsDialogBase::OnTableMenu, this, ID_TABLE);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CCalculationsDialogBase::OnDisplayTableCellSelected, this, ID_TRACE_TABLE);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnMenuAutoSizeClick, this, ID_MENU_AUTOSIZE);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnTableSelectAll, this, ID_MENU_SELECT_ALL);
    Bind(wxEVT_MENU, &CCalculationsDialogBase::OnMenuCopySelection, this, ID_MENU_COPY_SELECTION);
}

// ---------------------------------------------------------------------------------------------
// Binding and the record

int CCalculationsDialogBase::UpdateBaseDialogWithData(CPtlDocument* doc, int type)
{
    WriteTraceLine(wxT("CCalculationsDialogBase::UpdateBaseDialogWithData entered"));
    m_doc = doc;
    m_file_name = doc ? doc->GetFileName() : wxString();
    // The title shows the bare name, without folder or extension: "/data/run7.dat" gives "run7".
    SetTitle(m_title_prefix + wxFileName(m_file_name).GetName());
    m_analysis_type = type;
    // Three decimals without a document; otherwise the document's own precision, held between 0
    // and the allowed maximum.
    int precision = doc ? doc->GetDisplaySettings().m_data_precision : 3;
    precision = std::clamp(precision, 0, CDisplaySettings::MAX_DATA_PRECISION);
    m_number_format = CResultsTable::NumberFormat(precision);
    // The record is copied, so edits in the dialog stay in its own copy, which GetAnalysisSettings
    // hands out. Without a document the record in hand is kept.
    if (doc)
        m_calc_data = doc->GetAdvAnalysisTableSettings(type);
    // Set whatever the record said, because OnLoadTemplate accepts only a template of this same
    // type.
    m_calc_data.m_analysis_type = type;
    // Comes after the record, whose column bits decide what the sheet shows.
    OnUpdateTableColumns();
    return 1;
}

// Lets the derived dialog bring the record up to date, then returns the dialog's own member. The
// pointer is good only as long as the dialog lives.
COfflineCalcData* CCalculationsDialogBase::GetAnalysisSettings()
{
    SaveParameterData();
    return &m_calc_data;
}

void CCalculationsDialogBase::LoadParameterData()
{
    wxMessageBox(wxT("Not Yet Implemented\n"), MessageCaptionText(EMessageKind::Information), wxOK | wxCENTRE, this);
}

void CCalculationsDialogBase::ShowMessage(const wxString& message)
{
    wxMessageBox(message, MessageCaptionText(EMessageKind::Information), wxOK | wxCENTRE, this);
}

// Lists the document's channels in the order of their ids, each item carrying its id as client
// data for ChosenChannel to read back. With ids 2, 5 and 7, a wanted 5 selects item 1 and an
// unknown 9 selects item 0. If "None" is offered it comes first, so 5 becomes item 2 and the
// unknown id selects "None".
void CCalculationsDialogBase::FillChannelChoice(wxComboBox& combo, int wanted, bool with_none)
{
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    combo.Clear();
    int chosen = wxNOT_FOUND;
    if (with_none)
        chosen = combo.Append(_("None"), reinterpret_cast<void*>(static_cast<std::intptr_t>(NO_CHANNEL)));
    // The id is stored in the pointer value itself, not as an address. Nothing is allocated, so
    // nothing has to be freed when the list is cleared.
    for (const auto& [id, title] : titles) {
        const int item = combo.Append(title, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
        if (id == wanted)
            chosen = item;
    }
    if (chosen == wxNOT_FOUND && !titles.empty())
        chosen = 0;
    if (chosen != wxNOT_FOUND)
        combo.SetSelection(chosen);
}

// Reads one stored number, brought into lo to hi: 250 in a range of 0 to 100 gives 100. A missing,
// NaN or infinite entry returns false and leaves `out` alone, so the caller's default survives.
bool CCalculationsDialogBase::RecordNumber(const std::vector<double>& params, size_t index, double lo, double hi,
                                           double& out)
{
    if (index >= params.size() || !std::isfinite(params[index]))
        return false;
    out = std::clamp(params[index], lo, hi);
    return true;
}

namespace {

// Gives each pane of the splitters at and below `window` the least size that shows its controls
// whole, deepest splitter first, and lets each splitter's least size follow its panes: a sash then
// never squeezes a pane's controls, and the dialog's least size holds them all. A pane without a
// sizer of its own (a sheet, a graph) keeps its least size, at least the splitter's least pane size
// on each side.
void KeepPanesWhole(wxWindow* window)
{
    // Children come first, so an inner splitter has its least size before the pane around it is
    // measured. Windows of their own, such as an open dialog, take no part in this layout.
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            KeepPanesWhole(child);
    auto* splitter = dynamic_cast<wxSplitterWindow*>(window);
    if (!splitter)
        return;
    const int least_pane = splitter->GetMinimumPaneSize();
    for (wxWindow* pane : {splitter->GetWindow1(), splitter->GetWindow2()}) {
        // An unsplit splitter has no second window.
        if (!pane)
            continue;
        wxSize least = pane->GetMinSize();
        if (pane->GetSizer()) {
            // The earlier least size and the cached best size are dropped, so that the measure
            // comes afresh from the sizer and a pane can also become smaller.
            pane->SetMinSize(wxDefaultSize);
            pane->InvalidateBestSize();
            least = pane->GetBestSize();
        }
        // Raises each side on its own: a best size of 80 by 240 with a least pane of 100 becomes
        // 100 by 240.
        least.IncTo(wxSize(least_pane, least_pane));
        pane->SetMinSize(least);
    }
    // The splitter forgets its fixed least size as well, so that its parent measures it from the
    // panes just set.
    splitter->SetMinSize(wxDefaultSize);
    splitter->InvalidateBestSize();
}

} // namespace

// Works from the inside out: the panes get their least sizes, the dialog's least size is computed
// from them, and only then is the asked size applied. The sash comes last because it needs the
// final height.
void CCalculationsDialogBase::SetModuleOpeningSize(const wxSize& asked)
{
    KeepBooksWhole(*this);
    KeepPanesWhole(this);
    if (GetSizer())
        SetMinSize(GetSizer()->ComputeFittingWindowSize(this));
    SetOpeningSize(*this, asked);
    Centre();
    PlaceTableSash();
}

void CCalculationsDialogBase::PlaceTableSash()
{
    if (!m_table || !m_table_splitter->IsSplit())
        return;
    // The splitters keep the size they were made with until laid out (see HalveSetupPanes).
    Layout();
    // Goes from the outermost splitter inwards, as each one can size its panes only after its own
    // size is right.
    if (m_top_splitter)
        m_top_splitter->UpdateSize();
    m_table_splitter->GetParent()->Layout();
    m_table_splitter->UpdateSize();
    // The panes above keep room for their controls; the table has the rest, up to half.
    const int height = m_table_splitter->GetClientSize().GetHeight() - m_table_splitter->GetSashSize();
    const int table_least = std::max(m_table->GetMinSize().GetHeight(), m_table_splitter->GetMinimumPaneSize());
    // With 800 to share and panes above that need 500, the sash lies at 500 and the table gets
    // 300; if they need only 300, it lies at 400.
    int sash = std::max(m_upper_panel->GetMinSize().GetHeight(), height / 2);
    // The table's least height has the last word: with 550 to share, 500 needed above and 100 for
    // the table, the sash moves up to 450.
    sash = std::min(sash, height - table_least);
    // In a window too low for both, no usable distance from the top is left, and the sash stays
    // where it is.
    if (sash > 0)
        m_table_splitter->SetSashPosition(sash);
}

// The closing steps for a derived Create, once the controls exist: the axis panels are used
// without a test. Maximising precedes the halving, which would otherwise halve the smaller opening
// width.
void CCalculationsDialogBase::FinishModuleLayout(const wxSize& asked)
{
    SetModuleOpeningSize(asked);
    Maximize(true);
    m_y_axis->ShowMenu(true);
    m_x_axis->ShowMenu(true);
    HalveSetupPanes();
}

void CCalculationsDialogBase::HalveSetupPanes()
{
    // Until the dialog is first laid out the splitters keep the size they were made with, and the
    // toolkit sends the size events that lay them out only when it places the shown dialog: the
    // chain down to the set-up splitter is laid out here, so half its width is half the dialog's.
    Layout();
    if (m_top_splitter)
        m_top_splitter->UpdateSize();
    m_table_splitter->GetParent()->Layout();
    m_table_splitter->UpdateSize();
    m_upper_panel->Layout();
    m_setup_splitter->UpdateSize();
    if (m_setup_splitter->IsSplit())
        m_setup_splitter->SetSashPosition(m_setup_splitter->GetClientSize().GetWidth() / 2);
}

void CCalculationsDialogBase::KeepPanesUsable(wxSplitterWindow* splitter)
{
    // A sheet's or a list's scroll bar, a notebook's tabs or a graph with its axis cannot be drawn
    // in less; GTK asks their parts for negative sizes below it.
    constexpr int kLeastPaneSize = 100;
    splitter->SetMinimumPaneSize(splitter->FromDIP(kLeastPaneSize));
}

// The document's own settings come first, then those of the displayed recording; with neither, the
// axes keep the grid they have.
void CCalculationsDialogBase::ApplyDisplayMinorGrid()
{
    int divisions = 0;
    if (m_doc)
        divisions = m_doc->GetDisplaySettings().m_num_minor_divisions;
    else if (const CDisplaySettings* display = CDisplayChannel::p_display_settings)
        divisions = display->m_num_minor_divisions;
    else
        return;
    m_x_axis->SetMinorGrid(divisions, true);
    m_y_axis->SetMinorGrid(divisions, true);
}

// Returns whether an item is selected, not whether its channel exists: `channel` can be null on
// true, so a caller has to test both. On false, `id`, `channel` and the record stay as they were.
bool CCalculationsDialogBase::TakeChosenChannel(const wxComboBox* combo, int& id, CDisplayChannel*& channel)
{
    const int item = combo ? combo->GetSelection() : wxNOT_FOUND;
    if (item == wxNOT_FOUND)
        return false;
    id = ChosenChannel(combo);
    // The first channel entry of the record follows the choice, even if the document then finds no
    // channel for it. Further entries are left alone.
    if (m_calc_data.m_channels.empty())
        m_calc_data.m_channels.push_back(id);
    else
        m_calc_data.m_channels[0] = id;
    // The lookup gets a copy, so the caller's `id` stays the one that was chosen.
    int key = id;
    channel = m_doc ? m_doc->FindDsplChannelByMappedIndex(key) : nullptr;
    return true;
}

// Opens the file-local UTF-8 writer to the derived dialogs, so their exports are written the same
// way as the ones here.
bool CCalculationsDialogBase::WriteExportText(const wxString& path, const wxString& text)
{
    return WriteUtf8Text(path, text);
}

bool CCalculationsDialogBase::AskScale(double& max, double& min)
{
    CSetScaleDlg dialog(this, ID_SET_SCALE_DIALOG, _("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.SetScale(max, min);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The dialog's numbers go into copies first. Cancelling, or an entry GetScale refuses, leaves
    // both limits of the caller unchanged, never just one of them.
    double new_max = max;
    double new_min = min;
    if (!dialog.GetScale(new_max, new_min))
        return false;
    max = new_max;
    min = new_min;
    return true;
}

// Gives 0 when nothing is selected, which can also be a stored id. A caller that must tell the two
// apart tests the selection first, as TakeChosenChannel does.
int CCalculationsDialogBase::ChosenChannel(const wxComboBox* combo)
{
    const int sel = combo ? combo->GetSelection() : wxNOT_FOUND;
    if (sel == wxNOT_FOUND)
        return 0;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(combo->GetClientData(static_cast<unsigned>(sel))));
}

// Made at the first call and owned by the dialog; callers must neither delete it nor keep it
// longer than the dialog.
CProgress* CCalculationsDialogBase::GetProgress()
{
    if (!m_progress)
        m_progress = std::make_unique<CStatusProgress>(*this);
    return m_progress.get();
}

// ---------------------------------------------------------------------------------------------
// Idle work, menus, splitters

void CCalculationsDialogBase::OnIdle(wxIdleEvent& event)
{
    // A calculation that repaints through the progress interface must not start another.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Two guards: the flag stops an idle event that arrives inside this very work, and the loop
    // test stops one that arrives while some other code is yielding.
    if (!m_in_idle_work && !(loop && loop->IsYielding())) {
        m_in_idle_work = true;
        // The recalculation goes first because it may raise m_graph_pending, and both then finish
        // in one pass. The flags are not cleared here: each override has to clear its own, or it
        // would run again at every idle event.
        if (m_recalc_pending)
            OnRawDataChanged();
        if (m_graph_pending)
            UpdateGraph();
        m_in_idle_work = false;
        // A progress run its calculation left open ends here.
        if (m_progress)
            m_progress->End();
    }
    // Other idle handling, such as the toolkit's own, still has to see the event.
    event.Skip();
}

// Replaces the hook for every dialog at once; an empty one brings back the real popup menu.
void CCalculationsDialogBase::SetPopupHook(PopupHook hook)
{
    BasePopupHookSlot() = std::move(hook);
}

// Takes ownership of the menu, so callers pass one made with new and do not use it afterwards.
// PopupMenu returns only when the menu is closed, which is why it can be deleted here.
void CCalculationsDialogBase::ShowPopup(wxMenu* menu)
{
    if (!menu)
        return;
    if (BasePopupHookSlot())
        BasePopupHookSlot()(*this, *menu);
    else
        PopupMenu(menu);
    delete menu;
}

wxMenu* CCalculationsDialogBase::CreateTableMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_AUTOSIZE, _("AutoSize"));
    menu->Append(ID_MENU_COPY_SELECTION, _("Copy Selection"));
    return menu;
}

void CCalculationsDialogBase::OnContextMenu(wxContextMenuEvent& event)
{
    // Only a right click on the XY graph opens the graph menu. It is passed on as a command so
    // that the derived dialog's OnGraphMenu serves both the click and the menu button.
    if (event.GetId() != ID_XY_GRAPH)
        return;
    wxCommandEvent command(wxEVT_BUTTON, ID_XY_GRAPH);
    OnGraphMenu(command);
}

void CCalculationsDialogBase::OnSplitterChange(wxSplitterEvent&)
{
    if (!m_graph_panel)
        return;
    m_graph_panel->Layout();
    m_graph_panel->Refresh(true);
    if (m_graph_menu_button)
        m_graph_menu_button->Refresh(true);
}

void CCalculationsDialogBase::OnAlgorithms(wxCommandEvent&)
{
    CHtmlDialog dialog(this, wxID_ANY, wxGetTranslation(HELP_PAGE_WINDOW_TITLE), wxDefaultPosition,
                       wxSize(HELP_PAGE_WINDOW_WIDTH, HELP_PAGE_WINDOW_HEIGHT),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    dialog.SetHtmlString(m_help_page ? *m_help_page : wxString());
    dialog.ShowModal();
}

void CCalculationsDialogBase::OnDisplayTableCellSelected(wxGridEvent& event)
{
    const int row = event.GetRow();
    // The row is the index of the trace's colour. The header row comes as -1 and is ignored, as is
    // a row without a trace.
    if (row < 0 || static_cast<size_t>(row) >= m_trace_colours.size())
        return;
    wxColourData data;
    data.SetColour(m_trace_colours[row]);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose the Graph Color"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_trace_colours[row] = dialog.GetColourData().GetColour();
    if (m_trace_table && row < m_trace_table->GetNumberRows() && m_trace_table->GetNumberCols() > 1) {
        m_trace_table->SetCellBackgroundColour(row, 1, m_trace_colours[row]);
        m_trace_table->ForceRefresh();
    }
    // The new colour is drawn at the next idle pass, while the record takes it at once.
    m_graph_pending = true;
    SaveParameterData();
}

// ---------------------------------------------------------------------------------------------
// Templates

void CCalculationsDialogBase::OnSaveTemplate(wxCommandEvent&)
{
    // Brings the controls' current values into the record before it is written.
    SaveParameterData();
    wxFileDialog dialog(this, _("Choose a file"), wxString(), m_export_name, kAnalysisTemplateWildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (!WriteAnalysisTemplate(path, m_calc_data))
        ShowMessage(wxString::Format(_("Error Saving Analysis Template file: \n\t %s\n"), path));
}

void CCalculationsDialogBase::OnLoadTemplate(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxString(), kAnalysisTemplateWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The file is read into a record of its own, so a failed read or a wrong type leaves the
    // current settings untouched.
    COfflineCalcData loaded;
    // The record's own reader takes the text; a file it cannot read reads as no record.
    if (!ReadAnalysisTemplate(dialog.GetPath(), loaded))
        loaded.m_analysis_type = -1;
    if (loaded.m_analysis_type != m_calc_data.m_analysis_type) {
        ShowMessage(wxT("Error Loading Analysis Template file: \n\t Analysis types do not match.\n"));
        return;
    }
    m_calc_data = loaded;
    // The controls take the new record first, then the time-of-day flag is read from its column
    // bit, and the sheet's columns are rebuilt from the same bits.
    LoadParameterData();
    m_time_of_day = m_calc_data.m_columns.test(tableoptions::TIME_OF_DAY_BIT) ? 1 : 0;
    OnUpdateTableColumns();
}

// ---------------------------------------------------------------------------------------------
// Results sheet

void CCalculationsDialogBase::OnUpdateTableColumns()
{
    WriteTraceLine(wxT("CCalculationsDialogBase::OnUpdateTableColumns entered"));
    m_table_columns = CResultsTable::ShownColumns(m_calc_data.m_columns, m_num_labels);
    // A units row is used only if every column has a unit; otherwise the first sheet row belongs
    // to the results.
    if (m_num_labels > 0 && m_units.size() >= static_cast<size_t>(m_num_labels))
        m_units_row = 1;
    if (!m_table)
        return;
    // Maps sheet columns to result columns. Sheet column 0 is "Sel", so with results 1, 3 and 4
    // shown, sheet column 2 holds result 3.
    std::vector<int> shown;
    for (int j = 1; j < m_num_labels && j < 128; ++j)
        if (m_table_columns.test(static_cast<size_t>(j)))
            shown.push_back(j);
    // Starts over with a single row for the units; the result rows come with the next
    // CalculateMeanSd.
    m_table->CreateGrid(1, static_cast<int>(shown.size()) + 1);
    m_table->SetColWidth(-1, 50);
    m_table->SetColWidth(0, 20);
    m_table->SetCornerLabelValue(wxT("*"));
    m_table->SetColLabelValue(0, wxT("Sel"));
    for (size_t c = 0; c < shown.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        if (m_short_labels)
            m_table->SetColLabelValue(col, m_short_labels[shown[c]]);
        if (m_units_row == 1 && static_cast<size_t>(shown[c]) < m_units.size())
            m_table->SetCellValue(0, col, m_units[shown[c]]);
    }
    m_table->AutoSizeCols();
    m_table->ForceRefresh();
}

std::vector<bool> CCalculationsDialogBase::CycleTicks() const
{
    // Always one entry per result row. In a dialog without a cycle list every row counts as
    // ticked; with a list, rows beyond its items stay unticked, so 5 rows and 3 items leave the
    // last two out.
    std::vector<bool> ticks(static_cast<size_t>(std::max(m_num_rows, 0)), m_cycle_list == nullptr);
    if (m_cycle_list)
        for (unsigned i = 0; i < m_cycle_list->GetCount() && i < ticks.size(); ++i)
            ticks[i] = m_cycle_list->IsChecked(i);
    return ticks;
}

// Hands the current rows, ticks, columns and units to m_results, which works out the cells, and
// copies these into the sheet. It reads only what the last recalculation left behind, so a change
// of ticks or columns needs no new analysis.
void CCalculationsDialogBase::CalculateMeanSd()
{
    m_results.m_num_labels = m_num_labels;
    m_results.m_short_labels = m_short_labels;
    m_results.m_units = m_units;
    m_results.m_columns = m_table_columns;
    m_results.m_missing_params = m_missing_params;
    m_results.m_num_rows = m_num_rows;
    // Passed by address, not copied: m_results reads the dialog's own rows.
    m_results.m_row_values = &m_row_values;
    m_results.m_row_texts = &m_row_texts;
    m_results.m_ticks = CycleTicks();
    m_results.m_time_of_day = m_time_of_day;
    m_results.m_sel_start = m_sel_start;
    m_results.m_number_format = m_number_format;
    m_results.m_analysis_type = m_analysis_type;
    m_results.Fill();
    // Set even without a sheet, since callers add it to a cycle's number to find that cycle's row.
    m_units_row = m_results.UnitsRow();
    if (!m_table)
        return;

    // Holds back repainting until all cells, labels and widths are in place; the matching EndBatch
    // must follow on every path.
    m_table->BeginBatch();
    m_table->SetCells(m_results.Cells(), m_results.Rows(), m_results.Cols());
    m_table->SetCornerLabelValue(wxT("*"));
    for (int c = 0; c < m_results.Cols(); ++c)
        m_table->SetColLabelValue(c, m_results.ColLabels()[c]);
    m_table->SetRowLabels(m_results.RowLabels());
    // The first two fills size the columns; later fills keep the widths the user set and only
    // widen a column its new numbers or texts would not fit.
    const bool autosize = m_autosize_countdown > 0;
    // The choice is made before the count drops, so a count of 2 gives exactly two sizing fills.
    if (autosize)
        --m_autosize_countdown;
    for (int c = 0; c < m_table->GetNumberCols(); ++c) {
        if (autosize)
            m_table->AutoSizeColSampled(c);
        else
            m_table->WidenColSampled(c);
    }
    m_table->EndBatch();
    m_table->ForceRefresh();
}

void CCalculationsDialogBase::OnTableRightClickMenu(wxGridEvent&)
{
    ShowPopup(CreateTableMenu());
}

void CCalculationsDialogBase::OnTableMenu(wxGridEvent& event)
{
    // Both indices are -1 only for the corner label, so clicks on row or column labels open
    // nothing.
    if (event.GetRow() == -1 && event.GetCol() == -1)
        ShowPopup(CreateTableMenu());
}

void CCalculationsDialogBase::OnMenuAutoSizeClick(wxCommandEvent&)
{
    if (!m_table)
        return;
    m_table->BeginBatch();
    for (int c = 0; c < m_table->GetNumberCols(); ++c)
        m_table->AutoSizeColSampled(c);
    m_table->EndBatch();
    m_table->ForceRefresh();
}

void CCalculationsDialogBase::OnTableSelectAll(wxCommandEvent&)
{
    if (m_table)
        m_table->SelectAllCells();
}

wxString CCalculationsDialogBase::BuildCopyText(bool comma)
{
    // The comma-separated form quotes every field that needs it, so that a note holding a comma
    // keeps its row's columns in place.
    wxString header = wxT("Sel");
    // Follows the same bits as the sheet, so each heading stands over its own column: with results
    // 1 and 3 shown, the line is "Sel" and those two labels.
    for (int j = 1; j < m_num_labels && j < 128; ++j)
        if (m_table_columns.test(static_cast<size_t>(j))) {
            const wxString label = m_short_labels ? m_short_labels[j] : wxString();
            header << (comma ? wxT(",") + CResultsTable::CsvField(label) : wxT("\t") + label);
        }
    header << wxT("\n");
    wxString sheet;
    if (m_table) {
        // Selects the whole sheet as a side effect, so a selection made by the user is lost after
        // a copy or a text export.
        m_table->SelectAllCells();
        sheet = comma ? CResultsTable::CommaSeparatedSheet(m_table->GetAllCells(), m_table->GetNumberRows(),
                                                           m_table->GetNumberCols())
                      : m_table->GetAllText();
    }
    // Title, report and info text go through the same conversion, so the comma form is not mixed
    // with tabs from these parts.
    const auto form = [comma](const wxString& text) { return comma ? CResultsTable::CommaSeparated(text) : text; };
    return CResultsTable::CopyText(form(GetTitle()), form(m_report), header, sheet,
                                   form(m_info_text ? m_info_text->GetValue() : wxString()));
}

wxString CCalculationsDialogBase::BuildSelectionText() const
{
    if (!m_table)
        return wxString();
    wxString text;
    const std::vector<wxGridBlockCoords> blocks = m_table->GetSelectionBlocks();
    if (!blocks.empty()) {
        // The headings come from the first selected block only, clipped to the columns that exist.
        // Each is followed by a tab, the last one included.
        for (int c = std::max(blocks.front().GetLeftCol(), 0);
             c <= blocks.front().GetRightCol() && c < m_table->GetNumberCols(); ++c)
            text << m_table->GetColLabelValue(c) << wxT("\t");
        text << wxT("\n");
    }
    text << m_table->GetSelectionText() << wxT("\n");
    return text;
}

void CCalculationsDialogBase::OnDataCopy(wxCommandEvent&)
{
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(BuildCopyText(false)));
    wxTheClipboard->Close();
}

void CCalculationsDialogBase::OnMenuCopySelection(wxCommandEvent&)
{
    // The sheet is tested first: the clipboard is then not opened at all when there is nothing to
    // copy, and never left open.
    if (!m_table || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(BuildSelectionText()));
    wxTheClipboard->Close();
}

// The numbers are the positions of the file kinds in OnExport's list: 0 tab-separated, 1
// comma-separated, 2 PNG, 3 JPEG. The two lists have to change together. The kind alone decides
// the format, not the extension in the path.
bool CCalculationsDialogBase::ExportTo(const wxString& path, int filter)
{
    switch (filter) {
    case 0:
    case 1:
        return WriteUtf8Text(path, BuildCopyText(filter == 1));
    case 2:
    case 3:
        return WriteExportImage(path, CopyGraph().ConvertToImage(), filter == 2 ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
    default:
        return false;
    }
}

void CCalculationsDialogBase::OnExport(wxCommandEvent&)
{
    const wxString wildcard = wxString::Format(wxT("%s | %s | %s | %s"), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"),
                                               _("Graph image (*.png)|*.png"), _("Graph image (*.jpg)|*.jpg"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), m_export_name, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    bool written = false;
    {
        wxBusyCursor busy;
        written = ExportTo(path, dialog.GetFilterIndex());
    }
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), path));
}

void CCalculationsDialogBase::OnExportAvgData(wxCommandEvent&)
{
    const wxString wildcard = wxString::Format(wxT("%s | %s "), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxString(), m_export_name, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // Only the path is handed on, so the chosen file kind is known there just as far as the
    // extension shows it.
    ExportAvgData(path);
}

// ---------------------------------------------------------------------------------------------
// Graph picture

wxBitmap CCalculationsDialogBase::CopyGraph()
{
    if (!m_graph_panel)
        return wxBitmap();
    // Refresh only marks the window for painting; Update paints it now, so the picture is not
    // taken from an outdated screen.
    Refresh();
    Update();
    return channelcommands::PictureWithCanvas(*m_graph_panel, m_xy_graph);
}

void CCalculationsDialogBase::OnCopyGraph(wxCommandEvent&)
{
    const wxBitmap picture = CopyGraph();
    if (picture.IsOk())
        channelcommands::CopyToClipboard(picture);
}

// ---------------------------------------------------------------------------------------------
// Table options

void CCalculationsDialogBase::OnTableOptions(wxCommandEvent&)
{
    // The time-of-day choice is kept in its own member, so its bit is brought up to date before
    // the options dialog shows the selection. After OK it is read back the other way.
    m_calc_data.m_columns.set(tableoptions::TIME_OF_DAY_BIT, m_time_of_day != 0);
    COfflineCalculationsOptionsDialog dialog(this, m_long_labels, m_num_labels, m_calc_data.m_columns, wxID_ANY,
                                             _("Offline Calculations Options Dialog"), wxDefaultPosition,
                                             wxSize(400, 600),
                                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK)
        return;
    dialog.UpdateSelection();
    m_calc_data.m_columns = dialog.m_selection;
    m_time_of_day = m_calc_data.m_columns.test(tableoptions::TIME_OF_DAY_BIT) ? 1 : 0;
    // Has to precede the refill: it derives m_table_columns, which CalculateMeanSd passes on, and
    // leaves the sheet with one row that the refill then replaces with the results.
    OnUpdateTableColumns();
    CalculateMeanSd();
}
