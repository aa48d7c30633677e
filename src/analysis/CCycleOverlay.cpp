/*
 * Averages equally long stretches of one trace, picks out a single stretch to lay over that
 * average, and places labelled points on it. Build comes first: it sets the value range and the
 * selected start that the marker methods rely on. It also clears earlier markers, so they must be
 * added again after each call.
 */
#include "analysis/CCycleOverlay.h"

#include <algorithm>
#include <cmath>

long CCycleOverlay::LeadingWindowStart(long anchor, long length)
{
    return std::max(0L, anchor - std::max(0L, length) / 10);
}

double CCycleOverlay::Normalised(double value) const
{
    const double span = m_y_max - m_y_min;
    // A flat or non-finite range puts every value at height 0 instead of dividing by it.
    if (!(std::isfinite(span) && span != 0.0))
        return 0.0;
    return (value - m_y_min) / span;
}

void CCycleOverlay::Build(const std::deque<float>& values, const std::vector<long>& starts, long length,
                          const std::vector<bool>& ticked, int selected, double y_min, double y_max, double x_range)
{
    // Only the address is kept, and AddMarkerAt reads through it later, so the deque must outlive
    // the marker calls.
    m_values = &values;
    m_y_min = y_min;
    m_y_max = y_max;
    m_average.clear();
    m_selected.clear();
    m_markers.clear();
    m_num_ticked = 0;
    m_selected_start = -1;
    const size_t window = static_cast<size_t>(std::max(0L, length));
    m_average_values.assign(window, 0.0);
    m_counts.assign(window, 0);
    const double x_scale = x_range > 0.0 ? x_range : static_cast<double>(window);
    const long n = static_cast<long>(values.size());

    for (size_t i = 0; i < starts.size(); ++i) {
        const long start = starts[i];
        if (start < 0 || start >= n)
            continue;
        // With 1000 values, a start of 950 and a window of 100, only 50 offsets are read.
        const size_t reach = static_cast<size_t>(std::min<long>(static_cast<long>(window), n - start));
        if (i < ticked.size() && ticked[i]) {
            ++m_num_ticked;
            for (size_t j = 0; j < reach; ++j) {
                m_average_values[j] += values[static_cast<size_t>(start) + j];
                ++m_counts[j];
            }
        }
        if (static_cast<int>(i) == selected) {
            m_selected_start = start;
            for (size_t j = 0; j < reach; ++j)
                m_selected.emplace_back(static_cast<double>(j) / x_scale,
                                        Normalised(values[static_cast<size_t>(start) + j]));
        }
    }
    // Each offset is the mean over the cycles that reach it (or over every ticked cycle, see
    // SetAverageOverTicked); offsets without a divisor stay out of the curve.
    for (size_t j = 0; j < window; ++j) {
        // If two cycles are ticked and only one, with value 4, reaches this offset, the mean is 4
        // by count and 2 over ticked.
        const int divisor = m_average_over_ticked ? m_num_ticked : m_counts[j];
        if (divisor == 0)
            continue;
        m_average_values[j] /= divisor;
        m_average.emplace_back(static_cast<double>(j) / x_scale, Normalised(m_average_values[j]));
    }
}

void CCycleOverlay::AddMarker(const wxString& label, long index, double y_offset, bool floor_only)
{
    if (m_selected_start < 0)
        return;
    AddMarkerAt(label, index, m_selected_start, y_offset, floor_only);
}

void CCycleOverlay::AddMarkerAt(const wxString& label, long index, long origin, double y_offset, bool floor_only)
{
    if (!m_values || index < 0 || index >= static_cast<long>(m_values->size()))
        return;
    double y = Normalised((*m_values)[static_cast<size_t>(index)]) + y_offset;
    y = floor_only ? std::max(0.0, y) : std::clamp(y, 0.0, 1.0);
    // Unlike the curves, x is not divided by the x range; an index before the origin gives a
    // negative x.
    m_markers.push_back({label, static_cast<double>(index - origin), y});
}
