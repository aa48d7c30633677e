// One channel strip of the analysis window's tiled mode: a title bar (menu button, channel title
// and a value grid whose column labels carry the measured function values between the two
// cursors) over the channel's Y axis beside its trace canvas.
//
// The strip carries out the commands that concern only its own picture (scale, colour, title,
// copy). The channel commands (units, offset, hide, minimise, restore, delete, invert) and the
// journal marking travel up to the strip panel, which finds the strip through the class-wide
// current-strip id; the journal and calculation commands go on to the main frame.
//
// The scope window's strip is this strip with another canvas and a few differences, which the
// protected hooks below carry. A derived strip is made with the default constructor and then
// Create, so that its hooks are in place while the controls are built.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class CAxisPanel;
class CDisplayChannel;
class CPtlDocument;
class CSheet;
class CtvxBaseGraph;
class wxClickText;
class wxGridEvent;
class wxMenu;
class wxSizer;
class wxStaticText;

class CAwinChart : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CAwinChart);

public:
    enum
    {
        ID_TITLE_BAR = 12207,
        ID_VALUE_GRID = 12208,
        ID_READOUT = 12209,
        ID_MENU_BUTTON = 12328,
        ID_TITLE = 12329,
        ID_AXIS = 12337,
        ID_GRAPH = 12341,
        ID_SET_SCALE_DIALOG = 16450,
        ID_CALCULATIONS = 12080,
        ID_CALC_SPIROMETRY = 12081,
        ID_CALC_ECG = 12082,
        ID_CALC_BLOOD_PRESSURE = 12083,
        ID_CALC_PEAKS = 12084,
        ID_ADD_CH_DATA_TO_JOURNAL = 11047,
        ID_ADD_ALL_DATA_TO_JOURNAL = 11048,
        ID_ADD_TITLE_TO_JOURNAL = 11049,
    };

    CAwinChart() = default;
    CAwinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~CAwinChart() override = default;

    // The document whose function values the strip shows (not owned; null: none).
    void SetDocument(CPtlDocument* document) { m_document = document; }

    // ---- What the strip panel calls
    // Keeps the channel (not owned) while the strip is shown, else none, and hands it to the canvas.
    void SetDsplChannel(CDisplayChannel* channel);
    CDisplayChannel* GetDsplChannel() const { return m_dspl_channel; }
    void UpdateCh();
    void UpdateYAxisLabels();
    // Sets the axis anew when the channel's scale is no longer the one it shows (an automatic
    // scaling of every channel from the View menu).
    void FollowChannelScale();
    // Lays the value grid out from the document's function list, the columns before `start`
    // hidden (the first shown column is class-wide).
    void UpdateFnGrid(int start);
    // The function values between the cursors into the value labels.
    void OnCursorsChange();
    void UpdateOfflineGraphData();
    void SetDualCursors();
    // Moves the cursor last held on the canvas (a variant with another canvas moves its own).
    virtual void MoveCursor(int step);
    // The strip as shown, with its canvas's own picture at its place.
    wxBitmap CopyToBitmap();

    // ---- Inspection
    CtvxBaseGraph* GetGraph() const { return m_graph; }
    CAxisPanel* GetAxis() const { return m_axis; }
    wxPanel* GetTitleBar() const { return m_title_bar; }
    wxClickText* GetTitleText() const { return m_title; }
    CSheet* GetValueGrid() const { return m_value_grid; }
    // The channel's value at the cursors at the right of the title bar (null: a strip without).
    wxStaticText* GetReadout() const { return m_readout; }

    // ---- Event handlers
    void OnChButtonMainMenuClick(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnScaleLeftDown(wxMouseEvent& event);
    void OnLeftDownFnGrid(wxGridEvent& event);
    void OnOffsetChange(wxCommandEvent& event);
    void OnAxisScaleChanged(wxCommandEvent& event);
    void OnChSetScale(wxCommandEvent& event);
    void OnChPreferedScale(wxCommandEvent& event);
    void OnChButtonZoominClick(wxCommandEvent& event);
    void OnChButtonAutoscaleClick(wxCommandEvent& event);
    void OnChButtonZoomoutClick(wxCommandEvent& event);
    void OnCopyGraph(wxCommandEvent& event);
    void OnChangeColor(wxCommandEvent& event);
    void OnChangeTitle(wxCommandEvent& event);

    // The window id of the strip last worked with, and the first function column every strip
    // shows.
    static int m_current_ch_id;
    static int m_grid_fn_start_pos;

protected:
    // ---- Where a strip variant differs
    // Makes the title controls of the title bar (the sizer `bar`) and sets m_title_height.
    virtual void CreateTitle(wxSizer& bar);
    // Shows the bound channel in the title controls.
    virtual void ShowTitle();
    // Makes the trace canvas (id ID_GRAPH), a child of the strip.
    virtual CtvxBaseGraph* CreateGraph();
    virtual int TitleWidth() const { return 100; }
    // The class-wide current strip id and first function column of the strip's class.
    virtual int& CurrentId() { return m_current_ch_id; }
    virtual int& FnStartPos() { return m_grid_fn_start_pos; }
    // Appends the items between the journal items and the channel menu.
    virtual void AppendCalculations(wxMenu& menu);
    // After a channel is bound: two cursors, where they were when two were shown.
    virtual void AfterBinding();
    // Whether the canvases show cursors (values are read only then).
    virtual bool ShowsCursors() const;
    // After the values are written.
    virtual void AfterValues();
    // Whether the title bar ends in the channel's value at the cursors, as the main window's
    // strips do.
    virtual bool ShowsReadout() const { return false; }

    void CreateControls();
    void ShowMenu(wxMenu* menu);
    // A scale command on the channel, then the axis; `make_current` marks the strip first.
    void RunScaleCommand(int id, bool make_current);
    void MakeCurrent() { CurrentId() = GetId(); }

    wxPanel* m_title_bar = nullptr;
    wxClickText* m_title = nullptr;
    CSheet* m_value_grid = nullptr;
    wxStaticText* m_readout = nullptr;
    CAxisPanel* m_axis = nullptr;
    CtvxBaseGraph* m_graph = nullptr;
    CDisplayChannel* m_dspl_channel = nullptr;
    // The channel's scale the axis shows.
    double m_axis_max = 0.0;
    double m_axis_min = 0.0;
    int m_title_height = 16;
    CPtlDocument* m_document = nullptr;

    wxDECLARE_EVENT_TABLE();
};
