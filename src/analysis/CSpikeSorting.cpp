/*
 * Turns the records of a spike search into settings, groups, result rows, scatter points, curves
 * and an export text. GroupSpikes cuts the list into groups by start indexes; SpikeGroupRows works
 * from those starts, while SpikeGroupAverage and BuildSpikeCurves take one group's bounds s and e,
 * e exclusive. Nothing is kept between calls. Records and snippets are matched by index, so both
 * lists must stay in the same order.
 */
#include "analysis/CSpikeSorting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "common/NumberText.h"

namespace {

// `value` brought into [low, high]; `fallback` when it is not a number.
double ClampedSetting(double value, double low, double high, double fallback)
{
    // std::clamp would hand a NaN straight back, because comparisons with it are false; infinities
    // end at low or high.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

// A count of samples from seconds, 0 for anything that is no finite number.
long SamplesOf(double samples)
{
    if (!std::isfinite(samples))
        return 0;
    // Clamping first keeps the value inside a 32-bit long, where casting a larger double would be
    // undefined. The cast cuts toward zero: 149.9 gives 149.
    return static_cast<long>(std::clamp(samples, -1.0e9, 1.0e9));
}

} // namespace

SpikeSettings LoadSpikeSettings(const COfflineCalcData& record, const SpikeSettings& defaults)
{
    SpikeSettings s = defaults;
    // Read before the length test, so a record with too few numbers still sets the channel.
    s.m_channel = record.m_channels.empty() ? 0 : record.m_channels[0];
    const std::vector<double>& p = record.m_params;
    if (p.size() <= 3)
        return s;
    s.m_complete_block = p[0] != 0.0;
    s.m_min_amplitude = ClampedSetting(p[1], 0.0, SpikeSettings::MAX_AMPLITUDE, defaults.m_min_amplitude);
    s.m_duration_ms = ClampedSetting(p[2], 0.0, SpikeSettings::MAX_DURATION, defaults.m_duration_ms);
    // One number carries two settings: the sign is the unit, the magnitude the size. So -2.5 gives
    // seconds and size 2, and 250 gives spikes and size 100. A NaN leaves both defaults together.
    if (!std::isnan(p[3])) {
        s.m_group_unit = p[3] < 0.0 ? 1 : 0;
        const double size = std::clamp(std::fabs(p[3]), 1.0, static_cast<double>(SpikeSettings::MAX_GROUP_SIZE));
        s.m_group_size = static_cast<int>(size);
    }
    return s;
}

// The inverse of LoadSpikeSettings. Channels after the first stay in the record, while the numbers
// are replaced as a whole.
void SaveSpikeSettings(const SpikeSettings& settings, COfflineCalcData& record)
{
    if (record.m_channels.empty())
        record.m_channels.push_back(settings.m_channel);
    else
        record.m_channels[0] = settings.m_channel;
    const double size = settings.m_group_size;
    record.m_params.assign(4, 0.0);
    record.m_params[0] = settings.m_complete_block ? 1.0 : 0.0;
    record.m_params[1] = settings.m_min_amplitude;
    record.m_params[2] = settings.m_duration_ms;
    record.m_params[3] = settings.m_group_unit == 1 ? -size : size;
}

SpikeViewLimits SpikeViewTimes(double duration_ms)
{
    // The window in single precision, as the search sizes it.
    const float w = std::isfinite(duration_ms) ? static_cast<float>(duration_ms / 1000.0) : 0.0f;
    SpikeViewLimits limits;
    limits.m_min = -0.5 * w;
    limits.m_max = limits.m_min + w;
    return limits;
}

int SpikeCount(const std::vector<CSpikeClassifierData>& records)
{
    // Cast before subtracting: the unsigned size of a list with fewer than two records would wrap
    // round.
    return std::max(0, static_cast<int>(records.size()) - 2);
}

// A single pass that pushes a start whenever a group closes, so start j+1 is also the exclusive
// end of group j. With unit 0, size 2 and six spikes of which the third has another type, groups
// close after spikes 2 and 5: the starts are 0, 2 and 5, the third spike is reported under group
// 2, and the sixth belongs to no group.
SpikeGroups GroupSpikes(const std::vector<CSpikeClassifierData>& records, int count, int current_type, int unit,
                        int size, long range_start, double rate)
{
    SpikeGroups groups;
    count = std::min(count, static_cast<int>(records.size()));
    if (count <= 0)
        return groups;
    size = std::max(size, 1);
    groups.m_group_starts.push_back(0);
    groups.m_report = _("Outliers \n\n");
    // Outlier lines wait here until their group closes; those after the last closed group are
    // dropped.
    wxString pending;
    int counted = 0;
    // Seconds: a step of at least one sample, so that the boundary always moves on.
    const long step = std::max(1L, SamplesOf(rate * size));
    long boundary = range_start + step;
    for (int i = 0; i < count; ++i) {
        const CSpikeClassifierData& spike = records[static_cast<size_t>(i)];
        if (spike.m_spike_type != current_type) {
            pending << wxString::Format(_("Group#:\t %d\tcycle#\t%d\n"), groups.NumGroups() + 1, i + 1);
            continue;
        }
        ++counted;
        bool close = false;
        if (unit == 1) {
            // The spike that reaches the boundary still belongs to the group it closes. The
            // boundary moves by one step, not to the spike, so after a pause several spikes in a
            // row can close groups: with step 1000 and boundary 999, spikes at 3500 and 3600 both
            // do.
            if (spike.m_location >= boundary) {
                boundary += step;
                close = true;
            }
        } else {
            close = counted >= size;
        }
        if (!close)
            continue;
        counted = 0;
        groups.m_group_starts.push_back(i + 1);
        groups.m_report << pending;
        pending.clear();
    }
    return groups;
}

std::vector<std::vector<double>> SpikeGroupRows(const std::vector<CSpikeClassifierData>& records,
                                                const std::vector<int>& group_starts, double rate, int current_type)
{
    // Guards the divisions below: without a usable rate the time stays 0 and the width is NaN,
    // while the height is still given.
    const bool timed = rate > 0.0 && std::isfinite(rate);
    std::vector<std::vector<double>> rows;
    for (size_t j = 0; j + 1 < group_starts.size(); ++j) {
        const int s = group_starts[j];
        const int e = group_starts[j + 1];
        // The time is that of the group's first spike whatever its type, even if the means leave
        // that spike out.
        double time = 0.0;
        if (s >= 0 && static_cast<size_t>(s) < records.size() && timed)
            time = records[static_cast<size_t>(s)].m_location / rate;
        // The group's spikes of the current type: their mean height and width (ms).
        double heights = 0.0;
        double widths = 0.0;
        int counted = 0;
        for (int i = std::max(s, 0); i < e && static_cast<size_t>(i) < records.size(); ++i) {
            const CSpikeClassifierData& r = records[static_cast<size_t>(i)];
            if (r.m_spike_type != current_type)
                continue;
            heights += r.m_height;
            widths += r.m_width;
            ++counted;
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double height = counted > 0 ? heights / counted : nan;
        // Samples to milliseconds: a mean width of 20 at 10000 samples per second gives 2 ms. NaN
        // keeps a missing mean apart from a measured 0.
        const double width = counted > 0 && timed ? widths / counted / rate * 1000.0 : nan;
        rows.push_back({static_cast<double>(j), time, height, width});
    }
    return rows;
}

// Spikes with a measure that is not finite are dropped, so a point's position in the result need
// not be its spike's index. Without a usable value, scale is left as it was.
std::vector<CRealPoint> SpikeMeasurePoints(const std::vector<CSpikeClassifierData>& records, int count, int y_measure,
                                           int x_measure, double rate, double scale[4])
{
    const auto measure = [rate](const CSpikeClassifierData& r, int which) {
        switch (which) {
        case 0:
            return r.m_height;
        case 1:
            return rate > 0.0 && std::isfinite(rate) ? r.m_width / rate * 1000.0
                                                     : std::numeric_limits<double>::quiet_NaN();
        default:
            return r.m_shape;
        }
    };
    std::vector<std::pair<double, double>> values;
    for (int i = 0; i < count && static_cast<size_t>(i) < records.size(); ++i) {
        const double x = measure(records[static_cast<size_t>(i)], x_measure);
        const double y = measure(records[static_cast<size_t>(i)], y_measure);
        if (std::isfinite(x) && std::isfinite(y))
            values.emplace_back(x, y);
    }
    std::vector<CRealPoint> points;
    if (values.empty())
        return points;
    double x_min = values.front().first, x_max = x_min, y_min = values.front().second, y_max = y_min;
    for (const auto& [x, y] : values) {
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
    // A tenth of the range (or 1 without a range) as a margin on every side, from 0 where the
    // values are all positive.
    const auto widen = [](double& lo, double& hi) {
        // The margin is taken before lo changes. Values 2 to 12 give 0 to 13, -10 to 10 give -12
        // to 12, and a lone 5 gives 0 to 6. The widened range has extent, so the divisions below
        // are not by zero.
        const double margin = hi > lo ? (hi - lo) / 10.0 : std::max(1.0, std::fabs(hi) / 10.0);
        lo = lo >= 0.0 ? 0.0 : lo - margin;
        hi += margin;
    };
    widen(x_min, x_max);
    widen(y_min, y_max);
    scale[0] = x_max;
    scale[1] = x_min;
    scale[2] = y_max;
    scale[3] = y_min;
    for (const auto& [x, y] : values)
        points.emplace_back((x - x_min) / (x_max - x_min), (y - y_min) / (y_max - y_min));
    return points;
}

std::vector<float> SpikeGroupAverage(const std::vector<CSpikeClassifierData>& records,
                                     const std::vector<std::deque<float>>& snippets, int s, int e, int current_type)
{
    if (snippets.empty())
        return {};
    const size_t length = snippets.front().size();
    std::vector<double> sum(length, 0.0);
    int counted = 0;
    if (s >= 0 && e >= s && static_cast<size_t>(e) <= snippets.size() && static_cast<size_t>(e) <= records.size())
        for (int i = s; i < e; ++i) {
            if (records[static_cast<size_t>(i)].m_spike_type != current_type)
                continue;
            const std::deque<float>& snippet = snippets[static_cast<size_t>(i)];
            for (size_t j = 0; j < length && j < snippet.size(); ++j)
                sum[j] += snippet[j];
            ++counted;
        }
    std::vector<float> average(length, 0.0f);
    if (counted > 0)
        for (size_t j = 0; j < length; ++j)
            average[j] = static_cast<float>(sum[j] / counted);
    return average;
}

// scale is also an output: its X pair is cut to the window, so the caller's range matches the
// curves. An early return leaves it untouched.
SpikeCurves BuildSpikeCurves(const std::vector<CSpikeClassifierData>& records,
                             const std::vector<std::deque<float>>& snippets, int s, int e, int selected,
                             int current_type, double scale[4], const SpikeViewLimits& limits, double rate)
{
    SpikeCurves curves;
    if (snippets.empty() || s < 0 || e < s || static_cast<size_t>(e) > snippets.size() ||
        static_cast<size_t>(e) > records.size())
        return curves;
    curves.m_drawn = true;
    const int length = static_cast<int>(snippets.front().size());

    // The X range no wider than the window.
    if (!std::isfinite(scale[0]) || scale[0] > limits.m_max)
        scale[0] = limits.m_max;
    if (!std::isfinite(scale[1]) || scale[1] < limits.m_min)
        scale[1] = limits.m_min;
    const double usable_rate = std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
    // Sample 0 lies at limits.m_min, so an X value becomes a sample by its distance from there. At
    // 1000 samples per second, limits of -0.5 to 0.5 and a range of -0.25 to 0.25 give 250 and
    // 749. An unusable rate gives 0 and -1, a negative span and so no points.
    curves.m_first_shown = static_cast<int>(std::max(0L, SamplesOf(usable_rate * (scale[1] - limits.m_min))));
    curves.m_last_shown = static_cast<int>(SamplesOf(usable_rate * (scale[0] - limits.m_min) - 1.0));
    const int first = curves.m_first_shown;
    // Reading stops at the window's end, but span keeps the uncut value, so the curve holds its
    // place on the X axis.
    const int end = std::min(curves.m_last_shown, length);
    const double span = static_cast<double>(curves.m_last_shown) - first;
    const double y_max = scale[2];
    const double y_min = scale[3];
    const bool plottable = span > 0.0 && std::isfinite(y_max) && std::isfinite(y_min) && y_max != y_min;

    const auto curve_of = [&](const std::deque<float>& values) {
        std::vector<CRealPoint> points;
        if (!plottable)
            return points;
        for (int j = first; j < end && j < static_cast<int>(values.size()); ++j) {
            const double x = (j - first) / span;
            const double y = (values[static_cast<size_t>(j)] - y_min) / (y_max - y_min);
            if (std::isfinite(x) && std::isfinite(y))
                points.emplace_back(x, y);
        }
        return points;
    };

    int counted = 0;
    for (int i = s; i < e; ++i) {
        const std::deque<float>& snippet = snippets[static_cast<size_t>(i)];
        if (records[static_cast<size_t>(i)].m_spike_type == current_type) {
            ++counted;
            // The selected spike is drawn apart from the group yet still counts in the average.
            // One of another type, handled below, is drawn but not averaged.
            if (i == selected)
                curves.m_selected = curve_of(snippet);
            else
                curves.m_group.push_back(curve_of(snippet));
        } else if (i == selected) {
            curves.m_selected = curve_of(snippet);
        }
    }
    curves.m_average_spike = SpikeGroupAverage(records, snippets, s, e, current_type);
    // Without a counted spike the average is all zeros, and drawing it would show a flat line that
    // no spike made.
    if (counted > 0)
        curves.m_average = curve_of(std::deque<float>(curves.m_average_spike.begin(), curves.m_average_spike.end()));
    return curves;
}

std::string SpikeAverageExportText(const std::vector<float>& average)
{
    std::string text = wxGetTranslation(wxT("Average NEURO Cycle Data")).utf8_string();
    text += '\n';
    for (float v : average) {
        text += numtext::FormatFixed(v, 6);
        text += '\n';
    }
    return text;
}
