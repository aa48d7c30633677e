// The middle of the scope window: the analysis strip panel with scope strips. Its strips exist
// and are bound as soon as it is made, missing strips are made when it lays them out, and the
// units and offset commands read their cursors from the strip's display channel.
#pragma once

#include "windows/ui/CAWinChartPanel.h"

class CScopeWinChart;

class CScopeWinChartPanel : public CAWinChartPanel
{
    wxDECLARE_DYNAMIC_CLASS(CScopeWinChartPanel);

public:
    CScopeWinChartPanel();
    CScopeWinChartPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                        CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);

    CScopeWinChart* GetScopeStrip(int i) const;

protected:
    CAwinChart* MakeStrip(wxWindow* parent, int id) override;
    int CurrentId() const override;
    void ReadCursors(CDisplayChannel* channel, long& c1, long& c2) const override;
};
