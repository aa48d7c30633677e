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

#include "graphs/ui/CStripColumnPanel.h"

class CChannelChart;
class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class wxSashEvent;
class wxSashLayoutWindow;

class CMainChartPanel : public CStripColumnPanel
{
    wxDECLARE_DYNAMIC_CLASS(CMainChartPanel);

public:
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
    void ChangeView() override;
    void OnCursorsChange();
    void UpdateOnlineGraphData();
    void UpdateOfflineGraphData();
    void OnRecordingStarted();
    void OnRecordingStopped();
    void SetNumCursors(int count, bool force, bool online);
    void MoveCursor(int step);
    void GetCursorPosition(long& first, long& second);
    void OnFileChanged();
    // The strip under `point` (panel coordinates): 0 with the mapped id of its channel and the
    // point's height in the strip's graph as a fraction (0 top, 1 bottom); 40 with channel -1
    // when no strip with a channel holds the point.
    int GetChannelAtPoint(wxPoint point, int& channel, double& fraction);

    // ---- Inspection
    CChannelChart* GetStrip(int i) const;

    // ---- Event handlers of the panel
    void OnChar(wxKeyEvent& event) { event.Skip(); }

    // ---- Channel commands of the strips' menus (the common ones are the column's)
    void SetInputMode(wxCommandEvent& event);
    void OnCustomInputMode(wxCommandEvent& event);
    void OnFnSetup(wxCommandEvent& event);
    // Fills the display with the recorded data again after a settings change emptied it (not
    // while recording).
    void ShowRecordedDataAgain();
    void AddNewFunction(wxCommandEvent& event);

protected:
    wxWindow* CreateStrip(wxSashLayoutWindow* sash, int index, int id) override;
    int CurrentId() const override;
    void ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const override;
    void AfterUnitsChange(int strip) override;
    bool PassesOn(int id) const override;
    wxBitmap StripPicture(int i) override;

private:
    // Sets up the computed channel of strip `strip`.
    void SetupFunction(int strip);
    void RebindChannels();

    CChannelChart* m_strips[MAX_STRIPS] = {};

    wxDECLARE_EVENT_TABLE();
};
