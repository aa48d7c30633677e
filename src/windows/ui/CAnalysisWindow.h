// Stand-in of the analysis window: an empty panel that counts the operations the main frame calls.
// The analysis-windows issue replaces this file.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CAnalysisWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    CAnalysisWindow(wxWindow* parent, wxWindowID id = 11105, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0)
        : wxPanel(parent, id, pos, size, style)
    {
        new wxStaticText(this, wxID_ANY, wxT("analysis window"), wxPoint(8, 8));
    }

    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override { Count("ActivateWindow"); }
    void UpdateGraph() override { Count("UpdateGraph"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    void OnMoveCursor(int step, wxWindow*) override { Count("OnMoveCursor"); m_last_step = step; }
    void OnViewChanged() override { Count("OnViewChanged"); }
    void SetDualCursors() { Count("SetDualCursors"); }
    void OnFileChanged() override { Count("OnFileChanged"); }
    wxBitmap GetScreenBitmap() override { Count("GetScreenBitmap"); return wxBitmap(); }

    int m_last_step = 0;
};
