#include "analysis/CErgGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/NumberText.h"
#include "common/TypedNumber.h"

namespace {

const std::vector<float> kNoAverage;

// A window bound in samples, within 0 .. length.
long ErgBound(double ms, double rate, long length)
{
    const double at = ms * rate / 1000.0;
    if (!std::isfinite(at))
        return 0;
    return static_cast<long>(std::clamp(std::trunc(at), 0.0, static_cast<double>(length)));
}

} // namespace

void CErgGroups::SetSweeps(std::vector<CERGClassifierData> sweeps, std::vector<const std::deque<float>*> data)
{
    m_sweeps = std::move(sweeps);
    m_data = std::move(data);
    m_averages.clear();
    m_ranges.clear();
    m_group_count = 0;
    m_longest = 0;
}

void CErgGroups::Clear()
{
    SetSweeps({}, {});
}

const std::deque<float>* CErgGroups::SweepData(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_data.size() ? m_data[static_cast<size_t>(i)] : nullptr;
}

void CErgGroups::CreateGroupsIfMissing()
{
    if (m_sweeps.empty())
        return;
    const CERGClassifierData& probe = m_sweeps.size() > 1 ? m_sweeps[1] : m_sweeps[0];
    if (probe.m_group == 0) {
        int group = 1;
        int position = 0;
        for (size_t i = 0; i < m_sweeps.size(); ++i) {
            if (i > 0 && m_sweeps[i].m_time_offset > kGroupGap) {
                ++group;
                position = 0;
            }
            m_sweeps[i].m_group = group;
            m_sweeps[i].m_group_index = ++position;
        }
    }
    m_group_count = 0;
    for (const CERGClassifierData& sweep : m_sweeps)
        m_group_count = std::max(m_group_count, sweep.m_group);
    m_longest = 0;
    m_ranges.assign(m_data.size(), {0.0f, 0.0f});
    for (size_t i = 0; i < m_data.size(); ++i) {
        const std::deque<float>* data = m_data[i];
        if (!data || data->empty())
            continue;
        m_longest = std::max(m_longest, static_cast<long>(data->size()));
        const auto [lo, hi] = std::minmax_element(data->begin(), data->end());
        m_ranges[i] = {*lo, *hi};
    }
    m_averages.assign(static_cast<size_t>(m_group_count), std::vector<float>());
}

void CErgGroups::SweepRange(int i, double& min, double& max) const
{
    min = max = 0.0;
    if (i >= 0 && static_cast<size_t>(i) < m_ranges.size()) {
        min = m_ranges[static_cast<size_t>(i)].first;
        max = m_ranges[static_cast<size_t>(i)].second;
    }
}

std::vector<int> CErgGroups::SweepsOfGroup(int k) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_sweeps.size(); ++i)
        if (m_sweeps[i].m_group == k + 1)
            out.push_back(static_cast<int>(i));
    return out;
}

void CErgGroups::AverageSweeps(int k, const std::vector<int>& sweeps, const std::vector<bool>& checked)
{
    if (k < 0 || static_cast<size_t>(k) >= m_averages.size())
        return;
    std::vector<float>& average = m_averages[static_cast<size_t>(k)];
    std::vector<double> sum;
    int count = 0;
    for (size_t e = 0; e < sweeps.size(); ++e) {
        const int i = sweeps[e];
        if (i < 0 || static_cast<size_t>(i) >= m_sweeps.size())
            continue;
        const bool on = e < checked.size() && checked[e];
        m_sweeps[static_cast<size_t>(i)].m_included = on;
        if (!on)
            continue;
        if (sum.empty())
            sum.assign(static_cast<size_t>(m_longest), 0.0);
        ++count;
        if (const std::deque<float>* data = SweepData(i)) {
            const size_t n = std::min(data->size(), sum.size());
            auto value = data->begin();
            for (size_t j = 0; j < n; ++j, ++value)
                sum[j] += *value;
        }
    }
    average.clear();
    if (count == 0)
        return;
    average.reserve(sum.size());
    for (double v : sum)
        average.push_back(static_cast<float>(v / count));
}

void CErgGroups::AverageAllGroups()
{
    m_averages.assign(static_cast<size_t>(m_group_count), std::vector<float>());
    // One pass over the sweeps, so that many empty groups cost nothing.
    std::vector<std::vector<int>> members(static_cast<size_t>(m_group_count));
    for (size_t i = 0; i < m_sweeps.size(); ++i) {
        const int g = m_sweeps[i].m_group;
        if (g >= 1 && g <= m_group_count)
            members[static_cast<size_t>(g - 1)].push_back(static_cast<int>(i));
    }
    for (int k = 0; k < m_group_count; ++k) {
        const std::vector<int>& list = members[static_cast<size_t>(k)];
        if (list.empty())
            continue;
        std::vector<bool> checked;
        for (int i : list)
            checked.push_back(m_sweeps[static_cast<size_t>(i)].m_included);
        AverageSweeps(k, list, checked);
    }
}

const std::vector<float>& CErgGroups::Average(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_averages.size() ? m_averages[static_cast<size_t>(k)] : kNoAverage;
}

std::vector<double> CErgGroups::WaveRow(const std::vector<float>& average, const std::vector<double>& windows_ms,
                                        double rate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> row(ROW_SIZE, 0.0);
    const long n = static_cast<long>(average.size());
    const auto window = [&](size_t i) { return ErgBound(i < windows_ms.size() ? windows_ms[i] : nan, rate, n); };
    const long a0 = window(0), a1 = window(1), b0 = window(2), b1 = window(3);
    long a_index = -1, b_index = -1;
    for (long i = a0; i < a1; ++i)
        if (a_index < 0 || average[static_cast<size_t>(i)] < average[static_cast<size_t>(a_index)])
            a_index = i;
    for (long i = b0; i < b1; ++i)
        if (b_index < 0 || average[static_cast<size_t>(i)] > average[static_cast<size_t>(b_index)])
            b_index = i;
    row[A_WAVE] = a_index >= 0 ? average[static_cast<size_t>(a_index)] : nan;
    row[B_WAVE] = b_index >= 0 ? average[static_cast<size_t>(b_index)] : nan;
    row[A_INDEX] = a_index >= 0 ? static_cast<double>(a_index) : nan;
    row[B_INDEX] = b_index >= 0 ? static_cast<double>(b_index) : nan;
    row[AMPLITUDE] = row[B_WAVE] - row[A_WAVE];
    row[TIME_TO_A] = row[A_INDEX] * 1000.0 / rate;
    row[IMPLICIT_TIME] = row[B_INDEX] * 1000.0 / rate;
    return row;
}

std::vector<std::vector<double>> CErgGroups::Rows(const std::vector<double>& windows_ms, double rate,
                                                  const std::vector<double>& lights) const
{
    std::vector<std::vector<double>> rows;
    rows.reserve(static_cast<size_t>(m_group_count));
    for (int k = 0; k < m_group_count; ++k) {
        rows.push_back(WaveRow(Average(k), windows_ms, rate));
        rows.back()[LIGHT] = static_cast<size_t>(k) < lights.size() ? lights[static_cast<size_t>(k)] : k + 1.0;
    }
    return rows;
}

bool CErgGroups::ReadLight(const wxString& text, double& light)
{
    return typednumber::Read(text, light);
}

std::string CErgGroups::ExportText() const
{
    size_t lines = 0;
    for (const std::vector<float>& average : m_averages)
        lines = std::max(lines, average.size());
    if (lines == 0)
        return std::string();
    std::string text = "Average ERG Group Data\n";
    for (size_t k = 0; k < m_averages.size(); ++k)
        text += "Group" + std::to_string(k + 1) + ",";
    text += "\n";
    for (size_t j = 0; j < lines; ++j) {
        for (const std::vector<float>& average : m_averages) {
            if (j < average.size())
                text += numtext::FormatFixed(average[j], 6);
            text += ",";
        }
        text += "\n";
    }
    text += "\n";
    return text;
}
