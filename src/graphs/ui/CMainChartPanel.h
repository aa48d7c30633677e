// The main chart of the recording view: a column of channel strips, one per chart channel of the
// document's current view (at most 64), each in a sash window whose bottom edge the user drags to
// share the height differently. The panel also carries out the strips' channel commands (units,
// offset, inversion, input modes, hiding, minimising, deleting, and adding, changing and setting
// up computed channels).
//
// The panel does not scroll by itself: the recording view moves the displayed time through the
// document and then asks the panel to draw again (UpdateOfflineGraphData, or
// UpdateOnlineGraphData while recording). Strips are created once, as views need them, and reused
// for every view.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "model/CStripLayout.h"

class CChannelChart;
class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class wxSashEvent;
class wxSashLayoutWindow;

class CMainChartPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CMainChartPanel);

public:
    static constexpr int MAX_STRIPS = CStripLayout::MAX_STRIPS;
    enum
    {
        ID_FIRST_STRIP = 12342,
        ID_FIRST_SASH = 12598,
        ID_LAST_SASH = 12854,
        ID_SIMPLE_UNITS_DIALOG = 16436,
        ID_ADVANCED_UNITS_DIALOG = 10484,
        ID_INPUT_MANAGER_DIALOG = 10397,
    };

    CMainChartPanel();
    // `document`: the document the chart shows, handed in by the owner (null: none).
    CMainChartPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    void CreateControls();

    // The dialogs of other subsystems the panel and its strips open (null: none, all cancelled).
    void SetChartDialogs(CChartDialogs* dialogs);

    // ---- What the recording view calls
    void ChangeView();
    void ResizeChannels();
    void OnChSizeReset();
    void OnCursorsChange();
    void UpdateOnlineGraphData();
    void UpdateOfflineGraphData();
    void OnRecordingStarted();
    void OnRecordingStopped();
    void SetNumCursors(int count, bool force, bool online);
    void MoveCursor(int step);
    void GetCursorPosition(long& first, long& second);
    void OnFileChanged();
    // The whole panel as shown, each strip with its trace canvas's own picture.
    wxBitmap GetScreenBitmap();
    // The strip under `point` (panel coordinates): 0 with the mapped id of its channel and the
    // point's height in the strip's graph as a fraction (0 top, 1 bottom); 40 with channel -1
    // when no strip with a channel holds the point.
    int GetChannelAtPoint(wxPoint point, int& channel, double& fraction);

    // ---- Inspection
    int GetStripCount() const { return m_strip_count; }
    CChannelChart* GetStrip(int i) const;
    wxSashLayoutWindow* GetSashWindow(int i) const;
    int GetStripHeight(int i) const;
    CMainWinChView* GetView() const { return m_view; }

    // ---- Event handlers of the panel
    void OnSashwindowSashDragged(wxSashEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnChar(wxKeyEvent& event) { event.Skip(); }

    // ---- Channel commands of the strips' menus
    void OnUnitsSimple(wxCommandEvent& event);
    void OnUnitsAdvanced(wxCommandEvent& event);
    void OnOffsetChannel(wxCommandEvent& event);
    void OnUnitsOffAllBlocks(wxCommandEvent& event);
    void OnChHide(wxCommandEvent& event);
    void OnChMinimise(wxCommandEvent& event);
    void OnChRestoreSize(wxCommandEvent& event);
    void OnChDelete(wxCommandEvent& event);
    void OnInvert(wxCommandEvent& event);
    void SetInputMode(wxCommandEvent& event);
    void OnCustomInputMode(wxCommandEvent& event);
    void OnFnSetup(wxCommandEvent& event);
    void AddNewFunction(wxCommandEvent& event);

private:
    void Init();
    // The view field follows the document's current view (the document's list of views may have
    // moved since it was read).
    void RefreshView();
    CChartDialogs& Dialogs() const;
    CPtlDocument* Document() const { return m_document; }
    // Chart channels of the view that the panel shows (at most 64).
    int ShownCount() const;
    // The strip index of the last strip worked with, when it lies among the view's entries; -1
    // otherwise.
    int CurrentStrip();
    // The display channel of the current strip's view entry; null when there is none.
    CDisplayChannel* CurrentChannel(int& strip);
    // The cursor range read through strip 0 (both -1 when absent, or without recorded data).
    void CursorRange(long& c1, long& c2, bool need_data) const;
    // Sets up the computed channel of strip `strip`.
    void SetupFunction(int strip);
    void AfterUnitsChange(CDisplayChannel* channel, int strip);
    void RebindChannels();

    CPtlDocument* m_document = nullptr;
    wxSashLayoutWindow* m_sash[MAX_STRIPS] = {};
    CChannelChart* m_strips[MAX_STRIPS] = {};
    int m_heights[MAX_STRIPS] = {};
    int m_strip_count = 0;
    CMainWinChView* m_view = nullptr;
    CChartDialogs* m_dialogs = nullptr;

    wxDECLARE_EVENT_TABLE();
};
