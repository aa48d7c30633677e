/*
 * Finds action-potential cycles in a sampled signal, tabulates the values of each, explains an
 * empty result in words and lays the cycles over one another for display. In CAPSignal, Thresholds
 * turns the derivative's extremes into detection levels, and FindCycles searches with such levels
 * and returns boundaries with one row per cycle. In CAPOverlay, WindowLength sizes a common window
 * from boundaries, and Build places a window for each row and marks the selected one. Row entries
 * are addressed by fixed index in both classes, so the row layout must stay in step with them.
 */
#include "analysis/CAPOverlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/SampleGaps.h"

void CAPSignal::Clear()
{
    m_signal.clear();
    m_derivative.clear();
    m_graph.clear();
    m_derivative_max = 0.0f;
    m_derivative_min = 0.0f;
}

void CAPSignal::FillDerivativeTrace()
{
    // The trace goes into the second n values of m_graph, which must already hold at least 2n.
    const std::size_t n = m_derivative.size();
    const double span = static_cast<double>(m_derivative_max) - m_derivative_min;
    auto slope = m_derivative.begin();
    for (std::size_t j = 0; j < n; ++j, ++slope) {
        const double d = *slope;
        // Maps the smallest slope to 0 and the largest to 0.5: with a range of -2 to 6, a slope of
        // 2 gives 4 / 16 = 0.25. A flat derivative would divide by zero, so it is drawn at 0, as
        // is a slope that is not finite.
        m_graph[n + j] = span > 0.0 && std::isfinite(d) ? static_cast<float>((d - m_derivative_min) / (2.0 * span))
                                                        : 0.0f;
    }
}

void CAPSignal::Thresholds(double sensitivity, float& upper, float& lower) const
{
    // An unusable sensitivity falls back to 2, half of each extreme. A larger one brings both
    // levels nearer to zero: extremes of 120 and -40 with 4 give 30 and -10.
    if (!(std::isfinite(sensitivity) && sensitivity > 0.0))
        sensitivity = 2.0;
    upper = static_cast<float>(m_derivative_max / sensitivity);
    lower = static_cast<float>(m_derivative_min / sensitivity);
}

// Replaces both outputs and returns the number of rows. Row i runs from bounds[i] to bounds[i +
// 1], so bounds holds one entry more than rows, or both are empty when there is no cycle.
int CAPSignal::FindCycles(const std::vector<double>& params, double rate, float upper, float lower, long a, long b,
                          std::vector<int>& bounds, std::vector<std::vector<double>>& rows) const
{
    bounds.clear();
    rows.clear();
    const long n = Size();
    if (n == 0)
        return 0;
    CAutoMarkCalculation calc;
    bounds = calc.FindAPCycles(m_signal, m_derivative, upper, lower, static_cast<float>(rate), a, b);
    // A lone boundary closes no cycle, so it is dropped rather than handed back.
    if (bounds.size() < 2) {
        bounds.clear();
        return 0;
    }
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        rows.push_back(calc.CalculateAPParameters(params, m_signal, m_derivative, static_cast<float>(rate), bounds[i],
                                                  bounds[i + 1]));
        // A cycle over a gap of the recording keeps its time and the points the overlay marks;
        // its values, read partly from the value the gap holds, are empty.
        if (HoldsGap(bounds[i], bounds[i + 1]))
            for (std::size_t k = 2; k < rows.back().size() && k < kFirstIndexEntry; ++k)
                rows.back()[k] = std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<int>(rows.size());
}

bool CAPSignal::HoldsGap(long a, long b) const
{
    return samplegaps::Overlaps(m_gaps, a, b);
}

bool CAPSignal::Pinned(long a, long b) const
{
    return samplegaps::PinnedBetween(m_signal, m_gaps, a, b);
}

wxString CAPSignal::NoCycleText(double rate, float upper, float lower, long a, long b) const
{
    // Clamping a first gives the clamp of b an ordered range. The length test that follows also
    // keeps the minimum and maximum search off an empty stretch.
    a = std::clamp(a, 0L, Size());
    b = std::clamp(b, a, Size());
    if (b - a < 3)
        return _("Status: no cycle found: the selection holds fewer than three points");
    const auto [low, high] = std::minmax_element(m_signal.begin() + a, m_signal.begin() + b);
    if (*low == *high)
        return _("Status: no cycle found: the channel does not change between the cursors");
    // FindCycles discards a lone take-off, so the search is run again to recognise that case. The
    // message fits only if the levels and range are those of the search that failed.
    const std::vector<int> takeoffs =
        CAutoMarkCalculation().FindAPCycles(m_signal, m_derivative, upper, lower, static_cast<float>(rate), a, b);
    if (takeoffs.size() == 1)
        return _("Status: no cycle found: one action potential, and a cycle runs from one take-off to the next");
    return _("Status: no cycle found: no upstroke rises clear of the channel's noise");
}

wxString CAPSignal::NoPlateauText(const std::vector<std::vector<double>>& rows)
{
    // A cycle over a gap has no values at all (its period among them) and is told of apart.
    int without = 0;
    // A finite entry 2 leaves out the rows that FindCycles blanked over a gap; among the rest, NaN
    // in entry 7 stands for the missing plateau.
    for (const std::vector<double>& row : rows)
        if (row.size() > 10 && std::isfinite(row[2]) && std::isnan(row[7]))
            ++without;
    if (without == 0)
        return wxString();
    return wxString::Format(
        wxPLURAL("; %d falls straight back to rest, with no plateau: Plto and Amp empty",
                 "; %d fall straight back to rest, with no plateau: Plto and Amp empty", without),
        without);
}

const std::array<const char*, CAPOverlay::kMarkers> CAPOverlay::kMarkerLabels = {"D",  "dAmax", "dAmin",
                                                                                 "R1", "R2",    "R3"};
// Position k holds the row entry that places label k, and the `shown` flags follow the same order.
// Build tests for entries 18 and 20 by number, so a renumbering must reach there too.
const std::array<int, CAPOverlay::kMarkers> CAPOverlay::kMarkerEntries = {21, 18, 20, 22, 23, 24};

void CAPOverlay::SelectionBounds(double first, double second, long n, long& a, long& b)
{
    // The value is limited before the cast because long has only 32 bits on some platforms; a
    // cursor that is not finite counts as 0.
    const auto whole = [](double v) {
        if (!std::isfinite(v))
            return 0L;
        return static_cast<long>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
    };
    a = whole(first);
    b = whole(second);
    if (b < a)
        std::swap(a, b);
    if (a < 0)
        a = 0;
    // After the swap this is true only when both cursors were negative, and the range then becomes
    // the whole signal: -5 and -3 with n = 500 give 0 to 500.
    if (b < a)
        b = n;
    // Cuts the range to the data: cursors 900 and 200 with n = 500 give 200 to 500.
    a = std::min(a, std::max(0L, n));
    b = std::min(b, std::max(0L, n));
}

// Takes the longest cycle plus a fifth, cut to whole samples: bounds 100, 300 and 504 give 1.2 *
// 204, so 244. Fewer than two bounds give 0.
long CAPOverlay::WindowLength(const std::vector<int>& bounds)
{
    long longest = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
        longest = std::max(longest, static_cast<long>(bounds[i + 1]) - bounds[i]);
    return static_cast<long>(1.2 * static_cast<double>(longest));
}

void CAPOverlay::Build(const std::deque<float>& signal, std::vector<std::vector<double>>& rows,
                       const std::vector<bool>& ticked, int selected, long length, double y_min, double y_max,
                       const std::array<bool, kMarkers>& shown)
{
    std::vector<long> starts;
    starts.reserve(rows.size());
    // Every row gets a start, taken from sample 0 when entry 21 is absent or not finite, so that
    // starts, rows and ticks share one index. Entry 0 of the caller's row is overwritten with its
    // tick state.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<double>& row = rows[i];
        const double ed = row.size() > 21 && std::isfinite(row[21]) ? row[21] : 0.0;
        starts.push_back(CCycleOverlay::LeadingWindowStart(static_cast<long>(ed), length));
        if (!row.empty())
            row[0] = i < ticked.size() && ticked[i] ? 1.0 : 0.0;
    }
    m_overlay.SetAverageOverTicked(true);
    m_overlay.Build(signal, starts, length, ticked, selected, y_min, y_max, static_cast<double>(length));
    // Only the selected row gets markers; with no valid selection the curves are built without
    // them.
    if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size())
        return;
    const std::vector<double>& row = rows[static_cast<std::size_t>(selected)];
    for (int k = 0; k < kMarkers; ++k) {
        const std::size_t entry = static_cast<std::size_t>(kMarkerEntries[static_cast<std::size_t>(k)]);
        if (!shown[static_cast<std::size_t>(k)] || entry >= row.size() || !std::isfinite(row[entry]))
            continue;
        // The derivative extremes sit on the curve; the others a little below it, not under 0.
        const bool on_curve = entry == 18 || entry == 20;
        m_overlay.AddMarker(wxString::FromUTF8(kMarkerLabels[static_cast<std::size_t>(k)]),
                            static_cast<long>(row[entry]), on_curve ? 0.0 : -0.05, !on_curve);
    }
}

wxDateTime CAPOverlay::AddSeconds(const wxDateTime& start, double seconds)
{
    if (!start.IsValid() || !std::isfinite(seconds))
        return start;
    // Both parts are cut towards zero and so carry the same sign: -1.25 gives -1 s and -250 ms.
    // Anything finer than a millisecond is dropped.
    const double whole = std::trunc(seconds);
    const long ms = static_cast<long>(std::trunc(seconds * 1000.0 - whole * 1000.0));
    return start + wxTimeSpan::Seconds(static_cast<wxLongLong>(whole)) + wxTimeSpan::Milliseconds(ms);
}

wxString CAPOverlay::ResultsText(const wxDateTime& start, double duration)
{
    return wxString::Format(_("Action Potential Channel %d: \t"), 1) + SelectionText(start, duration);
}

wxString CAPOverlay::SelectionText(const wxDateTime& start, double duration)
{
    const wxString format = wxT("%Y-%m-%d    %H:%M:%S.%l\n");
    wxString text = _("Selection Start:\t");
    if (start.IsValid())
        text += start.Format(format);
    text += wxString::Format(_("Selection Duration:\t%g\tsec\n"), duration);
    text += _("Selection Stop: ");
    // An invalid start comes back from AddSeconds still invalid, so the stop time is left out
    // along with the start time.
    const wxDateTime stop = AddSeconds(start, duration);
    if (stop.IsValid())
        text += stop.Format(format);
    return text;
}
