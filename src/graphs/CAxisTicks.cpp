#include "graphs/CAxisTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "datamodule/CDataModule.h"

namespace {

// Indexes of multiples of a step are kept in 64 bits; a value further away than this from zero
// (in steps) gives no ticks.
constexpr double kMaxIndex = 4.0e18;

double PowerOfTen(int k)
{
    double p = 1.0;
    if (k >= 0) {
        for (int i = 0; i < k; ++i)
            p *= 10.0;
    } else {
        for (int i = 0; i < -k; ++i)
            p /= 10.0;
    }
    return p;
}

// The fewest decimals (at most `limit`) that write `x` exactly, to a relative error far below the
// spacing of ticks.
int DecimalsOf(double x, int limit)
{
    x = std::fabs(x);
    double scaled = x;
    for (int d = 0; d < limit; ++d) {
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled))
            return d;
        scaled *= 10.0;
    }
    return limit;
}

// The unit prefix of a value axis whose largest label is `largest` (in absolute value).
void AxisPrefix(double largest, double& scale, wxString& suffix)
{
    scale = 1.0;
    suffix.clear();
    if (largest > 1000000.0) {
        scale = 1000000.0;
        suffix = wxT("M");
    } else if (largest > 1000.0) {
        scale = 1000.0;
        suffix = wxT("K");
    } else if (largest > 0.0 && largest < 0.000001) {
        scale = 0.000001;
        suffix = wxT("u");
    } else if (largest > 0.0 && largest < 0.001) {
        scale = 0.001;
        suffix = wxT("m");
    }
}

// Most decimals a label gets.
constexpr int kMaxDecimals = 9;

} // namespace

std::vector<wxString> CAxisTicks::ValueLabels(const std::vector<double>& values, double step)
{
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v))
            largest = std::max(largest, std::fabs(v));
    double scale = 1.0;
    wxString suffix;
    AxisPrefix(largest, scale, suffix);
    const bool stepped = std::isfinite(step) && step > 0.0;
    // Every label gets the decimals the most exacting one needs, never more than the step has: a
    // label is a whole number of steps.
    const int step_decimals = stepped ? DecimalsOf(step / scale, kMaxDecimals) : kMaxDecimals;
    int decimals = 0;
    for (double v : values)
        if (std::isfinite(v) && !(stepped && std::fabs(v) < step * 1e-9))
            decimals = std::max(decimals, DecimalsOf(v / scale, step_decimals));
    std::vector<wxString> labels;
    labels.reserve(values.size());
    for (double v : values) {
        // A label a rounding error away from zero is zero, without a sign.
        if (stepped && std::fabs(v) < step * 1e-9)
            v = 0.0;
        if (v == 0.0) {
            labels.push_back(decimals > 0 ? wxString::Format(wxT("%.*f"), decimals, 0.0) : wxString(wxT("0")));
            continue;
        }
        wxString text = wxString::Format(wxT("%.*f"), decimals, v / scale);
        if (stepped || decimals < kMaxDecimals) {
            labels.push_back(text + suffix);
            continue;
        }
        labels.push_back(wxString::Format(wxT("%g"), v / scale) + suffix);
    }
    return labels;
}

double CAxisTicks::BaseStep(double range, bool is_time)
{
    if (!std::isfinite(range) || range <= 0.0)
        return 0.0;
    if (is_time) {
        if (range < 1.0)
            return 0.001;
        if (range > 3600.0)
            return 3600.0;
        if (range > 60.0)
            return 60.0;
        return 1.0;
    }
    // k is log10(range) truncated toward zero; the logarithm is only a first guess, corrected
    // against exact powers so that 10, 100, 1000 and 0.1 land on their own k.
    int k = static_cast<int>(std::trunc(std::log10(range)));
    if (range >= 1.0) {
        while (k > 0 && std::pow(10.0, k) > range)
            --k;
        while (k < 400 && std::pow(10.0, k + 1) <= range)
            ++k;
    } else {
        while (k > -400 && std::pow(10.0, k - 1) >= range)
            --k;
        while (k < 0 && std::pow(10.0, k) < range)
            ++k;
    }
    return k > 0 ? PowerOfTen(k) : PowerOfTen(k - 1);
}

void CAxisTicks::SetScale(double max, double min)
{
    m_max = max;
    m_min = min;
    m_base_step = BaseStep(max - min, m_is_time_axis);
}

void CAxisTicks::Clear()
{
    m_minor_ticks.clear();
    m_major_ticks.clear();
    m_label_values.clear();
    m_labels.clear();
    m_num_labels = 0;
    m_step = 0.0;
    m_every = 1;
}

void CAxisTicks::AddMinor(double position)
{
    m_minor_ticks.push_back(position);
}

void CAxisTicks::Compute(int width, int height)
{
    Clear();
    const long max_labels = IsVertical() ? std::max(height, 0) / 15 : std::max(width, 0) / 70;
    const double range = m_max - m_min;
    const double base = m_base_step;
    if (!std::isfinite(range) || range <= 0.0 || !(base > 0.0) || !std::isfinite(m_max) || !std::isfinite(m_min))
        return;
    const double groups = std::trunc(range / base);
    if (!(groups >= 1.0))
        return;
    const long h = groups > static_cast<double>(max_labels) ? 0 : max_labels / static_cast<long>(groups);
    double step = base;
    if (h >= 5)
        step = base / 5.0;
    else if (h == 4)
        step = base / 4.0;
    else if (h >= 2)
        step = base / 2.0;

    const double steps_in_range = std::trunc(range / step);
    if (!(steps_in_range < kMaxIndex) || std::fabs(m_max / step) > kMaxIndex || std::fabs(m_min / step) > kMaxIndex)
        return;
    long every = 1;
    if (max_labels > 0)
        every = static_cast<long>(static_cast<std::int64_t>(steps_in_range) / max_labels + 1);
    const std::int64_t top = static_cast<std::int64_t>(std::trunc(m_max / step));
    const std::int64_t first = static_cast<std::int64_t>(std::ceil(m_min / step));
    if (top >= first && (top - first) / every + 1 > kMaxLabels)
        return;

    const int divisions = std::max(m_minor_divisions, 1);
    const double minor_step = static_cast<double>(every) * step / divisions;
    if (!(minor_step > 0.0) || range / minor_step > static_cast<double>(kMaxMinorTicks))
        return;
    m_step = step;
    m_every = every;

    // The minor sequence runs from an origin in whole minor steps (origin + n x step, which keeps
    // rounding errors from piling up); each loop also ends when the next position no longer
    // differs from the last (a step below the resolution of the values).
    double origin = static_cast<double>(first - every) * step;
    long n = 0;
    auto minor_at = [&](long k) { return origin + static_cast<double>(k) * minor_step; };
    double minor = origin;
    while (m_min >= minor) {
        const double next = minor_at(++n);
        if (next == minor)
            return;
        minor = next;
    }
    for (std::int64_t i = first; i <= top; i += every) {
        const double value = static_cast<double>(i) * step;
        m_label_values.push_back(value);
        m_major_ticks.push_back((value - m_min) / range);
        ++m_num_labels;
        while (value > minor && value - minor > minor_step * 1e-9) {
            AddMinor((minor - m_min) / range);
            const double next = minor_at(++n);
            if (next == minor)
                break;
            minor = next;
        }
        origin = value;
        n = 0;
        minor = value;
    }
    while (m_max > minor && m_max - minor > minor_step * 1e-9) {
        AddMinor((minor - m_min) / range);
        const double next = minor_at(++n);
        if (next == minor)
            break;
        minor = next;
    }
    if (m_is_time_axis) {
        m_labels = CDataModule::AxisTimeTexts(m_label_values.data(), m_label_values.size());
    } else {
        m_labels = ValueLabels(m_label_values, step);
    }
}

double CAxisTicks::GetModifiedValue(double value, wxString& text) const
{
    if (m_is_time_axis) {
        text = CDataModule::MyFormatTime(value);
        return value;
    }
    text = ValueLabels({value}, m_step).front();
    double scale = 1.0;
    wxString suffix;
    AxisPrefix(std::fabs(value), scale, suffix);
    return value / scale;
}

void CAxisTicks::ZoomIn(double& max, double& min)
{
    const double q = (max - min) / 4.0;
    min += q;
    max -= q;
}

void CAxisTicks::ZoomOut(double& max, double& min)
{
    const double q = (max - min) / 4.0;
    min -= q;
    max += q;
}

bool CAxisTicks::DragVertical(int mode, int last, int now, int height, double& max, double& min)
{
    if (mode == 0 || now == last || height <= 0)
        return false;
    const double range = max - min;
    const double h = static_cast<double>(height);
    if (mode == 1)
        max = min + (1.0 + (now - last) / h) * range;
    else
        min = min - ((last - now) / h) * range;
    return true;
}

bool CAxisTicks::DragHorizontal(int mode, int last, int now, int width, double& max, double& min)
{
    if (mode == 0 || now == last || width <= 0)
        return false;
    const double range = max - min;
    const double w = static_cast<double>(width);
    if (mode == 1)
        max = min + (1.0 + (last - now) / w) * range;
    else
        min = min - ((now - last) / w) * range;
    return true;
}
