// The frame of the modules that lay their cycles over each other (action potentials, breaths,
// calcium transients):
// the overlay window's X range in points, the channel's Y scale, the green (averaged) and red
// (selected) traces, the graph menu and the scale commands.
//
// The X axis reads in milliseconds at m_rate points per second; every graph update puts it back
// to 0 .. m_window_length. The Y autoscale takes the channel's display scale.
#pragma once

#include <vector>

#include "analysis/ui/CCalculationsDialogBase.h"

class CAPSignal;
class CDisplayChannel;
class wxNotebook;
class wxSizer;
class wxStaticText;

class COverlayCalculationsDialog : public CCalculationsDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(COverlayCalculationsDialog);

public:
    COverlayCalculationsDialog() { InitOverlay(); }

    void OnGraphMenu(wxCommandEvent& event) override;
    void OnSetXScale(wxCommandEvent& event) override;
    void OnSetYScale(wxCommandEvent& event) override;
    void OnAutoScaleXAxis(wxCommandEvent& event) override;
    void OnAutoScaleYAxis(wxCommandEvent& event) override;
    void OnYAxisScaleChanged(wxCommandEvent& event) override;
    void OnXAxisScaleChanged(wxCommandEvent& event) override;

    // The channel whose cycles are laid over each other; null when none is loaded.
    virtual CDisplayChannel* OverlayChannel() const { return nullptr; }
    // Hands the two traces to the XY graph and sets both axes.
    void DrawOverlayGraph();

    long m_window_length;
    double m_y_max, m_y_min;
    // The unit of samples loaded in place of the channel's (empty: the channel's own).
    wxString m_samples_unit;
    double m_x_max, m_x_min;
    std::vector<CRealPoint> m_average_points;
    std::vector<CRealPoint> m_selected_points;
    bool m_auto_scale_x, m_auto_scale_y;
    float m_upper_threshold, m_lower_threshold;
    double m_rate;

protected:
    void InitOverlay();
    // Refills the cycle list with one ticked item per row, the first selected.
    void FillCycleList();
    // Empties the rows, the cycle bounds, the cycle list, the table and both traces before a
    // calculation, so that one that finds nothing shows nothing of the one before it.
    void ClearCycles();
    // The last page of `notebook`, "Results" (m_info_text with id `results_id`), and below it in
    // `sizer` the "Calculate" button with its status label, a line and the cycle list.
    wxStaticText* AddResultsAndCycleList(wxNotebook* notebook, wxSizer* sizer, int results_id, int calculate_id,
                                         int status_id);
    // Loads the display data of `channel` into `signal` (the samples and their smoothed
    // derivative), shows both in the raw-data strip with the chart's cursors (or, with
    // `keep_cursors`, where the strip's cursors stand) and asks for a recalculation. `samples`,
    // when given (one per point), are loaded in place of the channel's, over their own range.
    void LoadOverlayChannel(CDisplayChannel& channel, CAPSignal& signal, bool keep_cursors = false,
                            const std::vector<float>* samples = nullptr);
    // The raw-data strip's cursors over n points, and from them the selection's start and duration.
    void SelectionRange(long n, long& a, long& b);
};
