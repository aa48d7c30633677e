// The operations the main frame calls on each of its five chart windows (the recording panel and
// the analysis, scope, XY and FFT windows), so that it holds one pointer per window kind and
// treats them alike. Every window is a wxPanel that also implements this interface.
//
// Redraws are lazy: UpdateGraph only marks a redraw due and wakes the idle loop; the window draws
// once at its next idle time for all requests since the last draw. Cursors moved elsewhere are
// followed at idle time by the cursor lines and read-outs alone, never by a redraw.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include "model/CDisplayChannel.h"

class IChartWindow
{
public:
    virtual ~IChartWindow() = default;

    // The window as a toolkit window (shown, hidden and laid out by the main frame).
    virtual wxWindow* GetChartWindow() = 0;

    // Brings the window up to date with the document and redraws; called right after it is shown.
    virtual void ActivateWindow() = 0;
    // Marks a redraw due and wakes the idle loop; draws nothing itself.
    virtual void UpdateGraph() = 0;
    // The current view changed: rebuild the channel strips (recording, analysis, scope windows).
    virtual void OnViewChanged() {}
    // The acquisition settings changed (the recording panel).
    virtual void OnAcqSettingsChanged() {}
    // A file was opened, started, imported or a setting group chosen: forget the previous file.
    virtual void OnFileChanged() {}
    // A sweep of a series ended while recording: a window that lists sweeps shows it (the scope
    // window).
    virtual void OnAcquiredSweep() {}
    // Moves the window's cursor(s) by a signed step (±1, ±6, ±11, ±16) and redraws; `focus` is
    // the window holding the keyboard focus.
    virtual void OnMoveCursor(int step, wxWindow* focus) = 0;
    // Restores the default sizes of the channel strips.
    virtual void OnResetChSize() = 0;
    // A picture of the window as shown, its OpenGL canvases read back.
    virtual wxBitmap GetScreenBitmap() = 0;
    // The window's cursor lines and every read-out of it take the shared cursors where they now
    // stand. The display's data are not read again: a dialog may be measuring over them.
    virtual void FollowCursors() {}

protected:
    // From the window's idle handler: cursors moved elsewhere since the window last showed them
    // (by another window, a dialog, the document) are followed once it is shown.
    void FollowCursorsMovedElsewhere()
    {
        wxWindow* window = GetChartWindow();
        if (window && window->IsShown() && m_cursor_watch.Moved())
            FollowCursors();
    }
    // The window's own cursor move: followed at once, and not again at idle.
    void FollowOwnCursorMove()
    {
        m_cursor_watch.Moved();
        FollowCursors();
    }
    // The cursors where they stand are taken as those the window shows.
    void TakeCursorsAsShown() { m_cursor_watch.Moved(); }

private:
    CDisplayChannel::CursorWatch m_cursor_watch;
};
