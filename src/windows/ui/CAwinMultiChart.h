// The stacked mode of the analysis window: every chart channel of the current view drawn on one
// canvas, with one Y axis per channel side by side at its left. It shows no function values and
// leaves the cursor count to the strips (the canvases share the cursors).
//
// Its menu offers the journal items and "Copy Graph" for the view's reference channel (the last
// channel of the view); the journal's channel becomes that channel before the main frame reports
// it.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class CDisplayChannel;
class CMainWinChView;
class CMultiYAxisPanel;
class CPtlDocument;
class CTvxMultiGraph;

class CAwinMultiChart : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CAwinMultiChart);

public:
    enum
    {
        ID_CHART = 12209,
        ID_AXIS = 12337,
        ID_GRAPH = 12341,
        AXIS_WIDTH = 75,
    };

    CAwinMultiChart() = default;
    CAwinMultiChart(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);

    // Takes the view's channels (the canvas and the axes); the last one becomes the reference.
    void SetDsplChannels(CMainWinChView* view);
    void UpdateOfflineGraphData();
    void UpdateYAxisLabels();
    // The chart as shown, with its canvas's own picture at its place.
    wxBitmap CopyToBitmap();

    CDisplayChannel* GetReferenceChannel() const { return m_ref_channel; }
    CTvxMultiGraph* GetGraph() const { return m_graph; }
    CMultiYAxisPanel* GetAxis() const { return m_axis; }

    void OnOffsetChange(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCopyGraph(wxCommandEvent& event);
    void OnAddChDataToJournal(wxCommandEvent& event);

    // The chart's id while its menu is open.
    static int m_current_ch_id;

private:
    CMultiYAxisPanel* m_axis = nullptr;
    CTvxMultiGraph* m_graph = nullptr;
    CDisplayChannel* m_ref_channel = nullptr;
    CPtlDocument* m_document = nullptr;

    wxDECLARE_EVENT_TABLE();
};
