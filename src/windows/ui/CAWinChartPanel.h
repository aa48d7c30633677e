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

#include "graphs/ui/CStripColumnPanel.h"

class CAwinChart;
class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class wxSashEvent;
class wxSashLayoutWindow;

class CAWinChartPanel : public CStripColumnPanel
{
    wxDECLARE_DYNAMIC_CLASS(CAWinChartPanel);

public:
    enum
    {
        ID_FIRST_STRIP = 12854,
        ID_FIRST_SASH = 13110,
        ID_LAST_SASH = 13366,
    };

    CAWinChartPanel();
    // `document`: the document the strips show (not owned; null: none). A derived panel is made
    // with the default constructor and then Create.
    CAWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    ~CAWinChartPanel() override = default;

    // The dialogs of the units commands (null: none, every dialog cancelled).
    void SetChartDialogs(CChartDialogs* dialogs) { m_dialogs = dialogs; }

    // ---- What the window calls
    void ChangeView() override;
    // Lets go of every strip's channel (a hidden window keeps none: the channels may be replaced
    // while it is hidden).
    void UnbindStrips();
    void UpdateOfflineGraphData();
    void UpdateFnGrid(int start);
    void OnCursorsChange();
    void SetDualCursors();
    void MoveCursor(int step);

    CAwinChart* GetStrip(int i) const;

    // ---- Event handlers
    void OnAddChDataToJournal(wxCommandEvent& event);
    void OnCalcData(wxCommandEvent& event);

protected:
    // A panel variant that creates missing strips when it lays them out.
    explicit CAWinChartPanel(bool creates_on_layout);

    // ---- Where a panel variant differs
    // Makes one of the panel's strips.
    virtual CAwinChart* MakeStrip(wxWindow* parent, int id);
    // The class-wide current strip id of the panel's strips.
    int CurrentId() const override;
    // The cursors the units and offset commands use for `channel` (-1 when absent): here those
    // of the first strip's canvas.
    void ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const override;

    wxWindow* CreateStrip(wxSashLayoutWindow* sash, int index, int id) override;
    void AfterUnitsChange(int strip) override;
    bool PassesOn(int id) const override;
    wxBitmap StripPicture(int i) override;
    // Marks the channel of the current strip as the document's journal channel.
    void MarkJournalChannel();

    CAwinChart* m_charts[MAX_STRIPS] = {};

    wxDECLARE_EVENT_TABLE();
};
