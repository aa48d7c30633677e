// One horizontal strip of the main chart: a header row (channel menu button, title, mode or
// function text, zoom buttons, "add function" and the cursor read-out) over the channel's Y axis
// beside its trace canvas.
//
// The strip carries out the commands that concern only its own picture (zoom, scale, title,
// colour, copy, normalization). The commands that change the recording set-up travel up the
// window tree to the main chart panel, which finds the strip through the class-wide
// m_current_ch_id (the window id of the strip last worked with).
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

class CAxisPanel;
class CChartDialogs;
class CDisplayChannel;
class CPtlDocument;
class wxBitmapButton;
class wxButton;
class wxClickText;
class wxMenu;
class wxTvxGraph;

class CChannelChart : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CChannelChart);

public:
    enum
    {
        ID_HEADER = 12327,
        ID_MENU_BUTTON = 12328,
        ID_TITLE = 12329,
        ID_MODE = 12331,
        ID_ZOOM_IN = 12332,
        ID_AUTOSCALE = 12333,
        ID_ZOOM_OUT = 12334,
        ID_ADD_FUNCTION = 12335,
        ID_VALUE = 12336,
        ID_AXIS = 12337,
        ID_GRAPH = 12341,
        ID_NORMALIZATION_DIALOG = 10000,
        ID_SET_SCALE_DIALOG = 16450,
    };

    CChannelChart();
    CChannelChart(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    void CreateControls();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    // The document the strip asks about recorded data (null: none) and the dialogs it opens
    // (null: none, every dialog cancelled); the owner hands both in.
    void SetDocument(CPtlDocument* document) { m_document = document; }
    void SetChartDialogs(CChartDialogs* dialogs) { m_dialogs = dialogs; }

    // ---- What the main chart panel calls
    // Keeps the channel (not owned) while the strip is shown, else none; hands it to the graph.
    int SetDsplChannel(CDisplayChannel* channel);
    CDisplayChannel* GetDsplChannel() const { return m_dspl_channel; }
    void UpdateCh();
    void UpdateYAxisLabels();
    // Sets the axis anew when the channel's scale is no longer the one it shows.
    void FollowChannelScale();
    void OnCursorsChange();
    void UpdateOnlineGraphData();
    void UpdateOfflineGraphData();
    void OnRecordingStarted();
    void OnRecordingStopped();
    void OnFileChanged() { UpdateYAxisLabels(); }
    void MoveCursor(int step);
    // The strip as it is shown, with the trace canvas's own picture pasted at its place.
    wxBitmap CopyToBitmap();
    void OnLanguageChange() {}

    bool IsRecording() const { return m_recording; }
    wxTvxGraph* GetGraph() const { return m_graph; }
    CAxisPanel* GetAxis() const { return m_axis; }
    wxPanel* GetHeader() const { return m_header_panel; }
    wxClickText* GetTitleText() const { return m_title_text; }
    wxClickText* GetModeText() const { return m_mode_text; }
    wxClickText* GetValueText() const { return m_value_text; }
    wxButton* GetAddFunctionButton() const { return m_fn_button; }

    // ---- Event handlers
    void OnChButtonMainMenuClick(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnChButtonZoominClick(wxCommandEvent& event);
    void OnChButtonAutoscaleClick(wxCommandEvent& event);
    void OnChButtonZoomoutClick(wxCommandEvent& event);
    void OnChSetScale(wxCommandEvent& event);
    void OnChPreferedScale(wxCommandEvent& event);
    void OnAxisScaleChanged(wxCommandEvent& event);
    void OnOffsetChange(wxCommandEvent& event);
    void OnChangeFnClick(wxCommandEvent& event);
    void OnUnitClick(wxCommandEvent& event);
    void OnChButtonNewFnClick(wxCommandEvent& event);
    void OnChangeTitle(wxCommandEvent& event);
    void OnChangeColor(wxCommandEvent& event);
    void OnCopyGraph(wxCommandEvent& event);
    void OnNormalizeSetup(wxCommandEvent& event);
    void OnNormalizeAddPoint(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event) { event.Skip(); }

    // The strip last worked with (its window id) and whether the function menu came from the
    // "add function" button.
    static int m_current_ch_id;
    static bool m_ch_fn_add;

    // Pop-up menus of the strips go through this hook when one is set (tests choose an item
    // there); otherwise the menu pops up at the pointer.
    using PopupHook = std::function<void(wxWindow& owner, wxMenu& menu)>;
    static void SetPopupHook(PopupHook hook);
    // Pops `menu` up over `owner` (or hands it to the hook) and deletes it. The chart windows'
    // strips and headers show their menus through it too.
    static void ShowPopupMenu(wxWindow& owner, wxMenu* menu);

private:
    void Init();
    CPtlDocument* Document() const;
    CChartDialogs& Dialogs() const;
    bool HasRecordedData() const;
    void ShowPopup(wxMenu* menu);
    // A scale command on the channel, then the axis; `make_current` marks the strip first.
    void RunScaleCommand(int id, bool make_current);
    void LayoutHeader();
    // Gives the header's texts their widths beside the buttons, which keep theirs.
    void FitHeaderTexts();

    wxClickText* m_title_text = nullptr;
    wxClickText* m_mode_text = nullptr;
    wxClickText* m_value_text = nullptr;
    wxPanel* m_header_panel = nullptr;
    CAxisPanel* m_axis = nullptr;
    wxButton* m_fn_button = nullptr;
    wxTvxGraph* m_graph = nullptr;
    CDisplayChannel* m_dspl_channel = nullptr;
    bool m_recording = false;
    // The channel's scale the axis shows; a draw that finds the channel's scale changed (an
    // automatic scaling of every channel, a script) sets the axis anew.
    double m_axis_max = 0.0;
    double m_axis_min = 0.0;
    // The width the title asks for after a title change; until then its text's width.
    int m_title_width = -1;
    CPtlDocument* m_document = nullptr;
    CChartDialogs* m_dialogs = nullptr;

    wxDECLARE_EVENT_TABLE();
};
