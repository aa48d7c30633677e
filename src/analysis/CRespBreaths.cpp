#include "analysis/CRespBreaths.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "analysis/CAPOverlay.h"
#include "analysis/ChannelUnits.h"
#include "dsp/CAutoMarkCalculation.h"

namespace {

// An inspiration begins where its flow leaves the level of a pause: this fraction of its peak
// flow, or kOnsetNoise times the flow's noise where that is more.
constexpr double kOnsetFraction = 0.05;
constexpr double kOnsetNoise = 4.0;
// An inspiration fills the lung by this many times the volume's noise at least: noise alone does
// not.
constexpr double kBreathClearOfNoise = 10.0;
// The breaths are followed on the flow over a fiftieth of the typical breath either side, whose
// noise is a small part of the three-sample flow's in a slow breath.
constexpr double kFlowSpan = 0.02;
// The peak flows are read on the flow over a tenth of the inspiration (or expiration) either
// side, which the noise of the three-sample flow does not raise: at 6 breaths a minute 0.5 mL of
// noise raised its peak by 6 %.
constexpr double kPeakFlowSpan = 0.1;

// The noise of a volume trace: the spread of the samples about their running mean over five
// (the median absolute deviation, as a standard deviation).
double VolumeNoise(const std::deque<float>& v)
{
    const long n = static_cast<long>(v.size());
    if (n < 5)
        return 0.0;
    std::vector<float> deviations;
    deviations.reserve(static_cast<size_t>(n));
    for (long i = 2; i + 2 < n; ++i) {
        double sum = 0.0;
        for (long k = i - 2; k <= i + 2; ++k)
            sum += v[static_cast<size_t>(k)];
        deviations.push_back(static_cast<float>(std::fabs(v[static_cast<size_t>(i)] - sum / 5.0)));
    }
    const auto middle = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2);
    std::nth_element(deviations.begin(), middle, deviations.end());
    // The deviation from a mean of five that holds the sample itself has the variance 4/5.
    return 1.4826 * *middle / std::sqrt(0.8);
}

// The flow of `v` at every sample: the difference of the means of `half` samples after and before
// it, per second; at the ends, of as many as there are.
std::vector<float> SpanFlow(const std::deque<float>& v, long half, double rate)
{
    const long n = static_cast<long>(v.size());
    half = std::max(1L, half);
    std::vector<double> sums(static_cast<size_t>(n) + 1, 0.0);
    for (long i = 0; i < n; ++i)
        sums[static_cast<size_t>(i) + 1] = sums[static_cast<size_t>(i)] + v[static_cast<size_t>(i)];
    std::vector<float> flow(static_cast<size_t>(n), 0.0f);
    for (long i = 1; i < n; ++i) {
        const long h = std::min({half, i, n - i});
        const double after = sums[static_cast<size_t>(i + h)] - sums[static_cast<size_t>(i)];
        const double before = sums[static_cast<size_t>(i)] - sums[static_cast<size_t>(i - h)];
        flow[static_cast<size_t>(i)] = static_cast<float>((after - before) * rate / static_cast<double>(h * h));
    }
    return flow;
}

// The noise of SpanFlow for white noise `noise` on the volume.
double SpanFlowNoise(double noise, long half, double rate)
{
    half = std::max(1L, half);
    return noise * rate * std::sqrt(2.0 / static_cast<double>(half)) / static_cast<double>(half);
}

// The inspirations of `flow`: each a rise above `high` after it fell below `low` (an expiration),
// the first one also; for each the sample of the rise and of the expiration after it (n when none).
std::vector<std::pair<long, long>> Inspirations(const std::vector<float>& flow, float high, float low)
{
    std::vector<std::pair<long, long>> found;
    const long n = static_cast<long>(flow.size());
    long j = 0;
    while (j < n) {
        while (j < n && !(flow[static_cast<size_t>(j)] > high))
            ++j;
        if (j >= n)
            break;
        long k = j;
        while (k < n && !(flow[static_cast<size_t>(k)] < low))
            ++k;
        found.emplace_back(j, k);
        j = k;
    }
    return found;
}

// The largest (`sign` 1) or the most negative (-1) value of SpanFlow(v, half) in [from, to).
double PeakFlow(const std::deque<float>& v, long from, long to, long half, double rate, int sign)
{
    const long n = static_cast<long>(v.size());
    half = std::max(1L, half);
    from = std::max(from, half);
    to = std::min(to, n - half + 1);
    if (from >= to)
        return 0.0;
    double before = 0.0, after = 0.0;
    for (long k = from - half; k < from; ++k)
        before += v[static_cast<size_t>(k)];
    for (long k = from; k < from + half; ++k)
        after += v[static_cast<size_t>(k)];
    double best = sign * (after - before);
    for (long i = from + 1; i < to; ++i) {
        before += v[static_cast<size_t>(i - 1)] - v[static_cast<size_t>(i - 1 - half)];
        after += v[static_cast<size_t>(i + half - 1)] - v[static_cast<size_t>(i - 1)];
        best = std::max(best, sign * (after - before));
    }
    return sign * best * rate / static_cast<double>(half * half);
}

} // namespace

int CRespBreaths::Find(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
                       double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
                       std::vector<std::vector<double>>& rows, long& window, double litres, bool* above_noise)
{
    bounds.clear();
    rows.clear();
    window = 0;
    if (above_noise)
        *above_noise = false;
    const std::deque<float>& v = volume.Signal();
    const std::deque<float>& f = volume.Derivative();
    const long n = std::min(static_cast<long>(v.size()), static_cast<long>(f.size()));
    if (n == 0 || !(rate > 0.0))
        return 0;
    a = std::max(a, 0L);
    b = std::min(b, n);
    const float high = std::max(upper, lower);
    const float low = std::min(upper, lower);
    const double noise = VolumeNoise(v);

    // The volume an inspiration from `from` fills in before the expiration at `to`.
    const auto Filled = [&v](long from, long to) {
        float top = v[static_cast<size_t>(from)];
        for (long k = from; k < to; ++k)
            top = std::max(top, v[static_cast<size_t>(k)]);
        return static_cast<double>(top) - v[static_cast<size_t>(from)];
    };

    // The typical breath, from the inspirations of the three-sample flow that fill the lung clear
    // of the noise, sets the span of the flow the breaths are followed on.
    long half = 1;
    {
        const std::vector<float> flow(f.begin(), f.begin() + n);
        std::vector<long> rises;
        for (const auto& [rise, expiration] : Inspirations(flow, high, low))
            if (Filled(rise, expiration) >= kBreathClearOfNoise * noise)
                rises.push_back(rise);
        std::vector<long> spacings;
        for (std::size_t k = 1; k < rises.size(); ++k)
            spacings.push_back(rises[k] - rises[k - 1]);
        if (!spacings.empty()) {
            const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
            std::nth_element(spacings.begin(), middle, spacings.end());
            half = std::max(1L, std::lround(kFlowSpan * static_cast<double>(*middle)));
        }
    }
    const std::vector<float> flow = SpanFlow(v, half, rate);
    const double flow_noise = SpanFlowNoise(noise, half, rate);

    // Each inspiration begins where its flow leaves the level of the pause before it (walking back
    // from its rise, not past the expiration before it), then back while the volume keeps
    // falling by more than its noise: a pause's noise does not move it. The search runs over the
    // data, so that the breath that ends just before the selection's end, or before an
    // expiratory pause, is closed by the next one's beginning.
    std::vector<long> onsets;
    long floor = 0;
    for (const auto& [rise, expiration] : Inspirations(flow, high, low)) {
        float peak = flow[static_cast<size_t>(rise)];
        for (long k = rise; k < expiration; ++k)
            peak = std::max(peak, flow[static_cast<size_t>(k)]);
        const double level = std::max(kOnsetFraction * peak, kOnsetNoise * flow_noise);
        long onset = rise;
        while (onset > floor && flow[static_cast<size_t>(onset - 1)] > level)
            --onset;
        while (onset > floor && v[static_cast<size_t>(onset - 1)] < v[static_cast<size_t>(onset)] - noise)
            --onset;
        if (onset > 0 && Filled(onset, expiration) >= kBreathClearOfNoise * noise)
            onsets.push_back(onset);
        floor = expiration;
    }
    if (above_noise)
        *above_noise = !onsets.empty();

    for (const long onset : onsets)
        if (a <= onset && onset < b)
            bounds.push_back(static_cast<int>(onset));
    if (bounds.size() < 2) {
        bounds.clear();
        return 0;
    }
    CAutoMarkCalculation calc;
    const std::size_t breaths = bounds.size() - 1;
    rows.reserve(breaths);
    for (std::size_t i = 0; i < breaths; ++i) {
        const long s = bounds[i];
        const long e = bounds[i + 1];
        const long next = i + 2 < bounds.size() ? bounds[i + 2] : b;
        window = std::max(window, e - s);
        std::vector<double> row =
            calc.CalculateRESPParametersForCycle(params, v, f, pressure, static_cast<float>(rate), s, e, next);
        if (row.size() > 8 && row[0] != 0.0) {
            // The expiration ends where the volume is back within a twentieth of VT of the
            // breath's lowest, before any pause.
            const long top = s + std::lround(row[7] * rate);
            float lowest = v[static_cast<size_t>(top)];
            for (long k = top; k < e; ++k)
                lowest = std::min(lowest, v[static_cast<size_t>(k)]);
            const double emptied = lowest + 0.05 * (v[static_cast<size_t>(top)] - lowest);
            long end = top;
            while (end < e && v[static_cast<size_t>(end)] > emptied)
                ++end;
            row[5] = PeakFlow(v, s, top, std::lround(kPeakFlowSpan * static_cast<double>(top - s)), rate, 1);
            row[6] = PeakFlow(v, top, e, std::lround(kPeakFlowSpan * static_cast<double>(end - top)), rate, -1);
        }
        // Volumes in litres: VE, VT, the peak flows, compliance and conductance grow with the
        // unit of volume, the resistance shrinks.
        if (litres != 1.0 && row.size() > 13) {
            for (const std::size_t k : {3u, 4u, 5u, 6u, 11u, 13u})
                row[k] *= litres;
            row[12] /= litres;
        }
        rows.push_back(std::move(row));
    }
    window = static_cast<long>(1.2 * static_cast<double>(window));
    return static_cast<int>(breaths);
}

std::vector<CRealPoint> CRespBreaths::Overlay(const std::deque<float>& volume, const std::vector<int>& bounds,
                                              std::vector<std::vector<double>>& rows,
                                              const std::vector<bool>& ticked, int selected, long window,
                                              double y_max, double y_min)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty())
            rows[i][0] = i < ticked.size() && ticked[i] ? 1.0 : 0.0;
    std::vector<CRealPoint> points;
    if (selected < 0 || static_cast<std::size_t>(selected) >= bounds.size() || window <= 0)
        return points;
    double span = y_max - y_min;
    if (!(std::isfinite(span) && span > 0.0)) {
        span = 1.0;
        y_min = std::isfinite(y_min) ? y_min : 0.0;
    }
    const long n = static_cast<long>(volume.size());
    const long ws = std::max(0L, static_cast<long>(bounds[static_cast<std::size_t>(selected)]));
    const long we = std::min(ws + window, n);
    for (long j = ws; j < we; ++j)
        points.emplace_back(static_cast<double>(j - ws) / static_cast<double>(window),
                            (volume[static_cast<std::size_t>(j)] - y_min) / span);
    return points;
}

std::vector<wxString> CRespBreaths::UnitTexts(const std::vector<wxString>& standard, const wxString& unit,
                                              double& litres, wxString& note)
{
    const wxString own = wxString(unit).Trim(true).Trim(false);
    litres = channelunits::LitresPerUnit(own);
    note.clear();
    if (litres > 0.0) {
        if (litres != 1.0)
            note = wxString::Format(_("The volume is recorded in %s: its values are given in litres."), own);
        return standard;
    }
    litres = 1.0;
    const wxString shown = own.empty() ? wxString(_("units")) : own;
    note = own.empty() ? wxString(_("The volume has no unit: its values are given in its own units."))
                       : wxString::Format(_("The volume is recorded in %s, which is no volume unit: its values are "
                                            "given in %s."),
                                          own, own);
    std::vector<wxString> units = standard;
    for (wxString& u : units) {
        u.Replace(wxT("Liters"), shown);
        if (u.StartsWith(wxT("L/")))
            u = shown + u.Mid(1);
    }
    return units;
}

wxString CRespBreaths::ResultsText(const wxString& volume_title, const wxString* pressure_title,
                                   const wxDateTime& start, double duration)
{
    wxString text = _("Volume Channel: \t") + volume_title + wxT("\n");
    if (pressure_title)
        text += _("Pressure Channel: \t") + *pressure_title + wxT("\n");
    return text + CAPOverlay::SelectionText(start, duration);
}
