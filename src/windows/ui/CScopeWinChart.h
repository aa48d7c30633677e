// One channel strip of the scope window: the analysis strip with the sweep canvas, which draws
// the channel's current sweep with the other chosen sweeps laid over it, or their average. It has
// its own class-wide current strip and first function column, no "Calculations" submenu, and
// leaves the sweep canvases' shared cursors where they are when a channel is bound.
#pragma once

#include "windows/ui/CAwinChart.h"

class CTvxScopeMultiGraph;

class CScopeWinChart : public CAwinChart
{
    wxDECLARE_DYNAMIC_CLASS(CScopeWinChart);

public:
    CScopeWinChart() = default;
    CScopeWinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    void MoveCursor(int step) override;
    CTvxScopeMultiGraph* GetScopeGraph() const;
    static wxBitmap GetBitmapResource(const wxString& name);

    static int m_current_ch_id;
    static int m_grid_fn_start_pos;

protected:
    CtvxBaseGraph* CreateGraph() override;
    int TitleWidth() const override { return 104; }
    int& CurrentId() override { return m_current_ch_id; }
    int& FnStartPos() override { return m_grid_fn_start_pos; }
    void AppendCalculations(wxMenu& menu) override;
    void AfterBinding() override {}
    bool ShowsCursors() const override;
    void AfterValues() override {}
    bool ShowsReadout() const override { return true; }
};
