// A column of channel strips, one per chart channel of the document's current view (at most 64),
// each in a sash window whose bottom edge the user drags to share the height differently. The
// relative sizes are the view's own, so every column showing a view shares them.
//
// The column creates its strips as views need them and reuses them for every view; it lays them
// out, follows sash drags, resets and changes the relative sizes, composes its picture and carries
// out the channel commands of the strips' menus (units, offset, invert, hide, minimise, restore,
// delete). The main chart and the analysis and scope windows' strip panels are such columns; each
// makes its own strips and says which strip a command is for.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "model/CStripLayout.h"

class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class wxSashEvent;
class wxSashLayoutWindow;

class CStripColumnPanel : public wxPanel
{
public:
    static constexpr int MAX_STRIPS = CStripLayout::MAX_STRIPS;

    // Rebinds the strips to the document's current view, creating the missing ones.
    virtual void ChangeView() = 0;
    // Lays the strips out at the view's relative sizes.
    void ResizeChannels();
    // Every relative size back to 1.
    void OnChSizeReset();
    // The column as shown, each strip with its canvases' own pictures.
    wxBitmap GetScreenBitmap();

    // ---- Inspection
    int GetStripCount() const { return m_strip_count; }
    wxSashLayoutWindow* GetSashWindow(int i) const;
    int GetStripHeight(int i) const;
    CMainWinChView* GetView() const { return m_view; }

    // ---- Event handlers
    void OnSashwindowSashDragged(wxSashEvent& event);
    void OnSize(wxSizeEvent& event);
    // Units, offset, invert, hide, minimise, restore and delete of the current strip's channel.
    void OnChannelCommand(wxCommandEvent& event);

protected:
    // Sash window i gets the id first_sash_id + i and holds strip i of id first_strip_id + i. A
    // column that `creates_on_layout` creates missing strips when it lays them out.
    CStripColumnPanel(int first_sash_id, int first_strip_id, bool creates_on_layout);
    // Creates the panel and binds the column's events.
    bool CreateColumn(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                      CPtlDocument* document);

    // ---- What each column says
    // Makes strip `index` (window id `id`) inside its sash window.
    virtual wxWindow* CreateStrip(wxSashLayoutWindow* sash, int index, int id) = 0;
    // The class-wide id of the strip last worked with.
    virtual int CurrentId() const = 0;
    // The cursors of the units and offset commands for `channel` (-1 when absent).
    virtual void ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const = 0;
    // After a command changed strip `strip`'s calibration.
    virtual void AfterUnitsChange(int strip) = 0;
    // Whether command `id` travels on to the window and the frame once done.
    virtual bool PassesOn(int id) const = 0;
    // Strip i's picture.
    virtual wxBitmap StripPicture(int i) = 0;

    // The view field follows the document's current view (its list of views may have moved).
    void RefreshView();
    // The view entries the column shows (at most 64).
    int ShownCount() const;
    CChartDialogs& Dialogs() const;
    // The strip a command is for, when it lies among the view's entries (-1 otherwise), and the
    // display channel of its view entry.
    int CurrentStrip();
    CDisplayChannel* CurrentChannel(int& strip);
    // Creates sash windows and strips until min(n, 64) exist.
    void GrowTo(int n);
    // Shows the bottom sash of every bound strip but the last.
    void ShowSashes(int bound);

    CPtlDocument* m_document = nullptr;
    CMainWinChView* m_view = nullptr;
    CChartDialogs* m_dialogs = nullptr;
    wxSashLayoutWindow* m_sash[MAX_STRIPS] = {};
    int m_heights[MAX_STRIPS] = {};
    int m_strip_count = 0;

private:
    int m_first_sash_id;
    int m_first_strip_id;
    bool m_creates_on_layout;
};
