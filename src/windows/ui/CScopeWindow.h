// Stand-in of the scope window: an empty panel that counts the operations the main frame calls.
// The analysis-windows issue replaces this file.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CScopeWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    CScopeWindow(wxWindow* parent, wxWindowID id = 11106, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0)
        : wxPanel(parent, id, pos, size, style)
    {
        new wxStaticText(this, wxID_ANY, wxT("scope window"), wxPoint(8, 8));
    }

    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override { Count("ActivateWindow"); }
    void UpdateGraph() override { Count("UpdateGraph"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    void OnMoveCursor(int step, wxWindow*) override { Count("OnMoveCursor"); m_last_step = step; }
    void OnViewChanged() override { Count("OnViewChanged"); }
    void OnFileChanged() override { Count("OnFileChanged"); }
    wxBitmap GetScreenBitmap() override { Count("GetScreenBitmap"); return wxBitmap(); }
    // Exports the selected sweeps; the stand-in notes the request and reports success.
    int Export(wxString& path, int& count, int value_kind, int every, bool titles, bool times)
    {
        Count("Export");
        m_last_export_path = path;
        m_last_export_options = {value_kind, every, titles ? 1 : 0, times ? 1 : 0};
        count = 1;
        return 0;
    }
    wxString m_last_export_path;
    std::vector<int> m_last_export_options;

    int m_last_step = 0;
};
