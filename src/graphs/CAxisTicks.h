// The arithmetic of an axis ruler: the label step chosen for a range, the tick and label positions
// for a panel size, the label texts, and the scale changes of drags and zooms.
//
// Positions are fractions 0..1 of the axis length measured from the minimum end; the plot canvas
// linked to an axis panel turns a fraction f into the graph coordinate -1 + 2f.
#pragma once

#include <vector>

#include <wx/string.h>

class CAxisTicks
{
public:
    // More labels than this (or more minor ticks than kMaxMinorTicks) gives no ticks at all: a
    // range that small against its values cannot be labelled sensibly.
    static constexpr long kMaxLabels = 1000;
    static constexpr long kMaxMinorTicks = 10000;

    // Orientation 0 is a horizontal axis below a plot; 1 and 2 are vertical axes.
    int m_orientation = 0;
    int m_minor_divisions = 2;
    bool m_is_time_axis = false;
    // Kept for the callers that name a format; labels are written by ValueLabels.
    wxString m_label_format = wxT("%g");
    double m_max = 5.0;
    double m_min = -5.0;
    double m_base_step = 0.0;

    // Results of Compute.
    double m_step = 0.0;
    long m_every = 1;
    std::vector<double> m_minor_ticks;
    std::vector<double> m_major_ticks;
    std::vector<double> m_label_values;
    std::vector<wxString> m_labels;
    int m_num_labels = 0;

    bool IsVertical() const { return m_orientation != 0; }

    // The base label step of a range: for a time axis 0.001, 1, 60 or 3600 seconds; for a value
    // axis 10^k for a range in [10^k, 10^(k+1)) with k >= 1, and 10^(k-1) below 10 where k is the
    // smallest integer with 10^k >= range (so 1..10 gives 0.1 and exactly 0.1 gives 0.01). A range
    // that is not finite and positive gives 0.
    static double BaseStep(double range, bool is_time);
    // Stores the scale and sets m_base_step for it.
    void SetScale(double max, double min);

    // Ticks and labels for a panel of `width` x `height` pixels and the current scale. A range
    // that is zero, negative, not finite or below the base step gives nothing.
    void Compute(int width, int height);

    // The label text of `value` as this axis writes it (with the step of the last Compute, when
    // there was one), with a unit prefix for value axes; returns the value as printed.
    double GetModifiedValue(double value, wxString& text) const;

    // The labels of a value axis for `values`, multiples of `step`: one unit prefix for the axis
    // (M above a million, K above a thousand, m below a thousandth, u below a millionth, by the
    // largest value) and in every label the decimals the step needs there, so that labels of
    // different ticks differ ("0.0925", "0.0950"). Without a step (0) each value is written with
    // the decimals it needs.
    static std::vector<wxString> ValueLabels(const std::vector<double>& values, double step);

    // Zoom in halves the range about its centre; zoom out widens it by half.
    static void ZoomIn(double& max, double& min);
    static void ZoomOut(double& max, double& min);
    // One drag step on a vertical axis of `height` pixels from pointer y `last` to `now`; mode 1
    // moves the maximum, mode 2 the minimum. Returns false (and changes nothing) when the pointer
    // did not move, the mode is idle or the panel has no height.
    static bool DragVertical(int mode, int last, int now, int height, double& max, double& min);
    // The same along a horizontal axis of `width` pixels (pointer x).
    static bool DragHorizontal(int mode, int last, int now, int width, double& max, double& min);

private:
    void Clear();
    void AddMinor(double position);
};
