// The point sets of the ERG module's three graphs, without windows: the group view (checked
// sweeps, the highlighted sweep, the group average, the A and B labels), the waterfall of group
// averages and amplitude against light stimulus. Points are fractions of the plot area:
// x = (sample - x min) / (x max - x min), y = (value - y min) / (y max - y min). A range of zero
// width is widened to one unit above its bottom, so no point of a value is NaN or infinite; a
// sample without a value (a gap of the recording) keeps its x and has y NaN, where the graph's line
// breaks and starts again after it (the averages leave such sweeps out and have none).
#pragma once

#include <vector>

#include <wx/string.h>

#include "analysis/CErgGroups.h"
#include "graphs/CRealPoint.h"

class CErgTraces
{
public:
    // A range whose top is not above its bottom (or not finite) becomes bottom .. bottom + 1.
    static void Widen(double& max, double& min);

    // X range in samples for the next builds.
    void SetXRange(double x_max, double x_min);

    // Group k's view: the `listed` sweeps, `checked` ones drawn, entry `selected` highlighted
    // (checked or not), and the group's average. With `autoscale` the Y range becomes 0 widened
    // to every sample of the checked sweeps; otherwise y_max and y_min are used as they are.
    void BuildGroupView(const CErgGroups& groups, int k, const std::vector<int>& listed,
                        const std::vector<bool>& checked, int selected, bool autoscale, double& y_max,
                        double& y_min);
    // The waterfall: every checked group with an average, each lifted by `offset` times the
    // number drawn before it and started at its own first sample; `selected` (a group) is
    // highlighted when it is drawn.
    void BuildWaterfall(const CErgGroups& groups, const std::vector<bool>& checked, int selected, double offset,
                        bool autoscale, double& y_max, double& y_min);
    // The "A" and "B" labels of a results row on `average`: x in samples from the X range's
    // bottom, y a little below (A) or above (B) the wave, kept within 0 .. 1. A wave not found
    // gets no label.
    void BuildLabels(const std::vector<double>& row, const std::vector<float>& average, bool show_a, bool show_b,
                     double y_max, double y_min);
    // Amplitude against light stimulus, one point per group whose waves were found, both ranges
    // including 0.
    void BuildLightAmp(const std::vector<std::vector<double>>& rows);

    const std::vector<std::vector<CRealPoint>>& Traces() const { return m_traces; }
    const std::vector<CRealPoint>& Selected() const { return m_selected; }
    const std::vector<CRealPoint>& AveragePoints() const { return m_average; }
    const std::vector<CRealPoint>& LightPoints() const { return m_light; }
    const std::vector<wxString>& LabelTexts() const { return m_label_texts; }
    const std::vector<float>& LabelX() const { return m_label_x; }
    const std::vector<float>& LabelY() const { return m_label_y; }
    double LightMax() const { return m_light_max; }
    double LightMin() const { return m_light_min; }
    double AmpMax() const { return m_amp_max; }
    double AmpMin() const { return m_amp_min; }
    double XMax() const { return m_x_max; }
    double XMin() const { return m_x_min; }

private:
    // Writes the normalised points of `values` into `points` (its storage reused).
    template <typename Series>
    void Points(const Series& values, size_t count, double lift, double base, double y_max, double y_min,
                std::vector<CRealPoint>& points) const;

    double m_x_max = 1.0;
    double m_x_min = 0.0;
    std::vector<std::vector<CRealPoint>> m_traces;
    std::vector<CRealPoint> m_selected;
    std::vector<CRealPoint> m_average;
    std::vector<CRealPoint> m_light;
    std::vector<wxString> m_label_texts;
    std::vector<float> m_label_x;
    std::vector<float> m_label_y;
    double m_light_max = 0.0, m_light_min = 0.0, m_amp_max = 0.0, m_amp_min = 0.0;
};
