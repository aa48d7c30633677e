// Stand-in of the XY window: an empty panel that counts the operations the main frame calls.
// The analysis-windows issue replaces this file.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CXYWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    CXYWindow(wxWindow* parent, wxWindowID id = 11107, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0)
        : wxPanel(parent, id, pos, size, style)
    {
        new wxStaticText(this, wxID_ANY, wxT("XY window"), wxPoint(8, 8));
    }

    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override { Count("ActivateWindow"); }
    void UpdateGraph() override { Count("UpdateGraph"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    // The cursor step and the channel-size reset do nothing in this window.
    void OnMoveCursor(int, wxWindow*) override { Count("OnMoveCursor"); }

    wxBitmap GetScreenBitmap() override { Count("GetScreenBitmap"); return wxBitmap(); }
    // Writes the window's curves by the path's extension; the stand-in holds no curves (15).
    int Export(wxString& path) { Count("Export"); m_last_export_path = path; return 15; }
    wxString m_last_export_path;

    int m_last_step = 0;
};
