// The tiled mode of the analysis window: one strip per chart channel of the document's current
// view (at most 64), each in a sash window whose bottom edge the user drags to share the height
// differently. The panel carries out the strips' channel commands that change the layout or the
// channel's calibration (hide, minimise, restore, delete, invert, units, offset), and marks a
// strip's channel as the document's journal channel before the journal and calculation commands
// go on to the main frame.
//
// Strips are created as views need them and reused for every view; the relative sizes are the
// view's own (shared with the main chart). The scope window's strip panel is this panel with its
// own strips; the protected hooks carry the differences, and a derived panel is made with the
// default constructor and then Create.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "model/CStripLayout.h"

class CAwinChart;
class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class wxSashEvent;
class wxSashLayoutWindow;

class CAWinChartPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CAWinChartPanel);

public:
    static constexpr int MAX_STRIPS = CStripLayout::MAX_STRIPS;
    enum
    {
        ID_FIRST_STRIP = 12854,
        ID_FIRST_SASH = 13110,
        ID_LAST_SASH = 13366,
    };

    CAWinChartPanel() = default;
    // `document`: the document the strips show (not owned; null: none).
    CAWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    ~CAWinChartPanel() override = default;

    // The dialogs of the units commands (null: none, every dialog cancelled).
    void SetChartDialogs(CChartDialogs* dialogs) { m_dialogs = dialogs; }

    // ---- What the window calls
    // Rebinds the strips to the current view, creating the missing ones.
    void ChangeView();
    void ResizeChannels();
    // Every relative size back to 1.
    void OnChSizeReset();
    void UpdateOfflineGraphData();
    void UpdateFnGrid(int start);
    void OnCursorsChange();
    void SetDualCursors();
    void MoveCursor(int step);
    // The panel as shown, each strip with its canvas's own picture.
    wxBitmap GetScreenBitmap();

    // ---- Inspection
    int GetStripCount() const { return m_num_graphs; }
    CAwinChart* GetStrip(int i) const;
    wxSashLayoutWindow* GetSashWindow(int i) const;
    int GetStripHeight(int i) const;
    CMainWinChView* GetView() const { return m_view; }

    // ---- Event handlers
    void OnSize(wxSizeEvent& event);
    void OnSashwindowSashDragged(wxSashEvent& event);
    // Units, offset, invert, hide, minimise, restore and delete of the current strip's channel.
    void OnChannelCommand(wxCommandEvent& event);
    void OnAddChDataToJournal(wxCommandEvent& event);
    void OnCalcData(wxCommandEvent& event);

protected:
    // ---- Where a panel variant differs
    virtual CAwinChart* CreateStrip(wxWindow* parent, int id);
    // The class-wide current strip id of the panel's strips.
    virtual int CurrentId() const;
    // The cursors the units and offset commands use for `channel` (-1 when absent): here those
    // of the first strip's canvas.
    virtual void ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const;

    // The view entries the panel shows (at most 64).
    int ShownCount() const;
    // The strip a command is for (-1 when none among the view's entries) and its channel.
    int CurrentStrip();
    CDisplayChannel* CurrentChannel(int& strip);
    void RefreshView();
    CChartDialogs& Dialogs() const;
    // Marks the channel of the current strip as the document's journal channel.
    void MarkJournalChannel();

    CPtlDocument* m_document = nullptr;
    CMainWinChView* m_view = nullptr;
    CChartDialogs* m_dialogs = nullptr;
    wxSashLayoutWindow* m_sash_windows[MAX_STRIPS] = {};
    CAwinChart* m_charts[MAX_STRIPS] = {};
    int m_heights[MAX_STRIPS] = {};
    int m_num_graphs = 0;

    wxDECLARE_EVENT_TABLE();
};
