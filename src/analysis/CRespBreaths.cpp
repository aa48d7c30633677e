#include "analysis/CRespBreaths.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "analysis/CAPOverlay.h"
#include "dsp/CAutoMarkCalculation.h"

namespace {

// The boundary search takes a volume minimum only once the expiration after the following
// inspiration has begun, so the view's last breath would need the next breath as well. A breath
// is whole when its closing minimum lies inside the view: each volume minimum after the last
// boundary that follows an expiration (flow below `low`) and is followed by the next inspiration
// (flow above `high`) within a .. b is one more boundary.
void AddClosingMinima(const std::deque<float>& volume, const std::deque<float>& flow, float high, float low, long a,
                      long b, std::vector<int>& bounds)
{
    b = std::min({b, static_cast<long>(volume.size()), static_cast<long>(flow.size())});
    long from = bounds.empty() ? std::max(a, 0L) : bounds.back();
    while (from < b) {
        long j = from;
        while (j < b && !(flow[static_cast<size_t>(j)] > high))
            ++j;
        while (j < b && !(flow[static_cast<size_t>(j)] < low))
            ++j;
        const long expiration = j;
        while (j < b && !(flow[static_cast<size_t>(j)] > high))
            ++j;
        if (j >= b || expiration >= j)
            return;
        long lowest = expiration;
        for (long k = expiration; k < j; ++k)
            if (volume[static_cast<size_t>(k)] < volume[static_cast<size_t>(lowest)])
                lowest = k;
        if (lowest <= from || lowest <= a)
            return;
        bounds.push_back(static_cast<int>(lowest));
        from = lowest;
    }
}

} // namespace

int CRespBreaths::Find(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
                       double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
                       std::vector<std::vector<double>>& rows, long& window)
{
    bounds.clear();
    rows.clear();
    window = 0;
    const long n = volume.Size();
    if (n == 0)
        return 0;
    CAutoMarkCalculation calc;
    calc.FindMinIndices(volume.Signal(), volume.Derivative(), bounds, static_cast<int>(n), upper, lower,
                        static_cast<int>(a), static_cast<int>(b));
    AddClosingMinima(volume.Signal(), volume.Derivative(), std::max(upper, lower), std::min(upper, lower), a, b,
                     bounds);
    if (bounds.size() < 2) {
        bounds.clear();
        return 0;
    }
    const std::size_t breaths = bounds.size() - 1;
    rows.reserve(breaths);
    for (std::size_t i = 0; i < breaths; ++i) {
        const long s = bounds[i];
        const long e = bounds[i + 1];
        const long next = i + 2 < bounds.size() ? bounds[i + 2] : b;
        window = std::max(window, e - s);
        rows.push_back(calc.CalculateRESPParametersForCycle(params, volume.Signal(), volume.Derivative(), pressure,
                                                            static_cast<float>(rate), s, e, next));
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

wxString CRespBreaths::ResultsText(const wxString& volume_title, const wxString* pressure_title,
                                   const wxDateTime& start, double duration)
{
    wxString text = _("Volume Channel: \t") + volume_title + wxT("\n");
    if (pressure_title)
        text += _("Pressure Channel: \t") + *pressure_title + wxT("\n");
    return text + CAPOverlay::SelectionText(start, duration);
}
