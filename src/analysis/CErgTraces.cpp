/*
 * Turns sweeps, group averages and result rows into normalised point sets that a graph can draw.
 * The X range set by SetXRange persists and feeds the group view, the waterfall and the labels, so
 * it has to be set before them. Each trace builder settles one Y range, widens it and sends every
 * trace through Points with it; the range goes back through the reference arguments, and
 * BuildLabels needs the same values to land on the curve. The group view and the waterfall share
 * the trace, highlight and average buffers, so building one replaces the other.
 */
#include "analysis/CErgTraces.h"

#include <algorithm>
#include <cmath>
#include <deque>

// The bottom is repaired first because the replacement top is derived from it: 5 and 5 become 5 ..
// 6, while a NaN bottom with a top of 3 gives 0 .. 3.
void CErgTraces::Widen(double& max, double& min)
{
    if (!std::isfinite(min))
        min = 0.0;
    if (!(std::isfinite(max) && max > min))
        max = min + 1.0;
}

void CErgTraces::SetXRange(double x_max, double x_min)
{
    m_x_max = x_max;
    m_x_min = x_min;
    Widen(m_x_max, m_x_min);
}

// Requires y_max > y_min, which callers get from Widen. With lift 10, base 1 and a Y range of 0 ..
// 20, a value of 3 becomes (3 + 9) / 20 = 0.6. Nothing is clipped, so values outside the ranges
// give fractions below 0 or above 1.
template <typename Series>
void CErgTraces::Points(const Series& values, size_t count, double lift, double base, double y_max, double y_min,
                        std::vector<CRealPoint>& points) const
{
    const double x_scale = 1.0 / (m_x_max - m_x_min);
    const double y_scale = 1.0 / (y_max - y_min);
    const double y_shift = lift - base - y_min;
    count = std::min(count, static_cast<size_t>(values.size()));
    points.resize(count);
    auto value = values.begin();
    for (size_t j = 0; j < count; ++j, ++value)
        points[j] = CRealPoint((static_cast<double>(j) - m_x_min) * x_scale, (*value + y_shift) * y_scale);
}

void CErgTraces::BuildGroupView(const CErgGroups& groups, int k, const std::vector<int>& listed,
                                const std::vector<bool>& checked, int selected, bool autoscale, double& y_max,
                                double& y_min)
{
    const size_t longest = static_cast<size_t>(std::max(0L, groups.LongestSweep()));
    if (autoscale) {
        y_max = y_min = 0.0;
        // An unchecked highlighted sweep does not count here, so it may run outside 0 .. 1.
        for (size_t e = 0; e < listed.size(); ++e)
            if (e < checked.size() && checked[e] && groups.SweepData(listed[e])) {
                double lo = 0.0, hi = 0.0;
                groups.SweepRange(listed[e], lo, hi);
                y_max = std::max(y_max, hi);
                y_min = std::min(y_min, lo);
            }
    }
    Widen(y_max, y_min);
    static const std::deque<float> kNoSamples;
    size_t drawn = 0;
    m_selected.clear();
    for (size_t e = 0; e < listed.size(); ++e) {
        const bool on = e < checked.size() && checked[e];
        const bool highlighted = static_cast<int>(e) == selected;
        if (!on && !highlighted)
            continue;
        const std::deque<float>* data = groups.SweepData(listed[e]);
        // A checked sweep without samples still takes a slot, as an empty trace.
        const std::deque<float>& samples = data ? *data : kNoSamples;
        if (on) {
            // Existing vectors are overwritten to reuse their storage; the resize after the loop
            // drops those left from a larger build.
            if (m_traces.size() <= drawn)
                m_traces.emplace_back();
            Points(samples, longest, 0.0, 0.0, y_max, y_min, m_traces[drawn]);
            if (highlighted)
                m_selected = m_traces[drawn];
            ++drawn;
        } else {
            Points(samples, longest, 0.0, 0.0, y_max, y_min, m_selected);
        }
    }
    m_traces.resize(drawn);
    const std::vector<float>& average = groups.Average(k);
    Points(average, average.size(), 0.0, 0.0, y_max, y_min, m_average);
}

void CErgTraces::BuildWaterfall(const CErgGroups& groups, const std::vector<bool>& checked, int selected,
                                double offset, bool autoscale, double& y_max, double& y_min)
{
    if (!std::isfinite(offset))
        offset = 0.0;
    std::vector<int> drawn;
    // Requiring a non-empty average here is what makes reading average[0] below valid.
    for (int g = 0; g < groups.GroupCount(); ++g)
        if (static_cast<size_t>(g) < checked.size() && checked[static_cast<size_t>(g)] && !groups.Average(g).empty())
            drawn.push_back(g);
    const size_t longest = static_cast<size_t>(std::max(0L, groups.LongestSweep()));
    if (autoscale) {
        y_max = y_min = 0.0;
        for (size_t k = 0; k < drawn.size(); ++k) {
            const std::vector<float>& average = groups.Average(drawn[k]);
            for (size_t n = 0; n < average.size() && n < longest; ++n) {
                // Has to match the lift and base given to Points below. The lift follows the
                // position among drawn groups: with offset 5 and only groups 0 and 2 drawn, group
                // 2 is raised by 5, not 10.
                const double u = offset * static_cast<double>(k) + (average[n] - average[0]);
                y_max = std::max(y_max, u);
                y_min = std::min(y_min, u);
            }
        }
    }
    Widen(y_max, y_min);
    m_traces.resize(drawn.size());
    m_selected.clear();
    m_average.clear();
    for (size_t k = 0; k < drawn.size(); ++k) {
        const std::vector<float>& average = groups.Average(drawn[k]);
        Points(average, longest, offset * static_cast<double>(k), average[0], y_max, y_min, m_traces[k]);
        if (drawn[k] == selected)
            m_selected = m_traces[k];
    }
}

void CErgTraces::BuildLabels(const std::vector<double>& row, const std::vector<float>& average, bool show_a,
                             bool show_b, double y_max, double y_min)
{
    m_label_texts.clear();
    m_label_x.clear();
    m_label_y.clear();
    Widen(y_max, y_min);
    const double span = y_max - y_min;
    const auto add = [&](const wxString& text, size_t entry, double shift) {
        if (entry >= row.size() || !std::isfinite(row[entry]))
            return;
        // The finite check has to come first, since converting NaN to an integer is undefined.
        const long index = static_cast<long>(row[entry]);
        if (index < 0 || static_cast<size_t>(index) >= average.size())
            return;
        // The shift is a fraction of the plot height: in a range of -10 .. 30, a B wave at 28
        // gives 0.95 + 0.05 = 1.
        const double y = (average[static_cast<size_t>(index)] - y_min) / span + shift;
        m_label_texts.push_back(text);
        m_label_x.push_back(static_cast<float>(index - static_cast<long>(m_x_min)));
        m_label_y.push_back(static_cast<float>(std::clamp(y, 0.0, 1.0)));
    };
    if (show_a)
        add(wxT("A"), CErgGroups::A_INDEX, -0.05);
    if (show_b)
        add(wxT("B"), CErgGroups::B_INDEX, 0.05);
}

void CErgTraces::BuildLightAmp(const std::vector<std::vector<double>>& rows)
{
    m_light_max = m_light_min = m_amp_max = m_amp_min = 0.0;
    // Points wait here until all rows are seen, because scaling needs the final ranges: amplitudes
    // 50 and 200 end up at 0.25 and 1.
    std::vector<std::pair<double, double>> found;
    for (const std::vector<double>& row : rows) {
        if (row.size() < CErgGroups::ROW_SIZE)
            continue;
        const double light = row[CErgGroups::LIGHT];
        const double amp = row[CErgGroups::AMPLITUDE];
        if (!std::isfinite(light) || !std::isfinite(amp))
            continue;
        found.emplace_back(light, amp);
        m_light_max = std::max(m_light_max, light);
        m_light_min = std::min(m_light_min, light);
        m_amp_max = std::max(m_amp_max, amp);
        m_amp_min = std::min(m_amp_min, amp);
    }
    Widen(m_light_max, m_light_min);
    Widen(m_amp_max, m_amp_min);
    m_light.clear();
    for (const auto& [light, amp] : found)
        m_light.emplace_back((light - m_light_min) / (m_light_max - m_light_min),
                             (amp - m_amp_min) / (m_amp_max - m_amp_min));
}
