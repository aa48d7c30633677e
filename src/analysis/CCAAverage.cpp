/*
 * Turns the value rows of the calcium transients into the averaged curve, the selected curve and
 * its markers, and writes the selection and export texts. Build derives a window start from each
 * row, then hands the values, starts and ticks to the CCycleOverlay, which does the averaging; the
 * average and the drawn points are copied back from it, and the markers are added to it last. The
 * text methods are static and use none of that state.
 */
#include "analysis/CCAAverage.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"

namespace {

// A row entry as a display point; -1 when missing or not a usable index.
long EntryIndex(const std::vector<double>& row, size_t entry)
{
    // The upper bound keeps the cast within a 32-bit long; a fraction is cut off, so 412.9 gives
    // point 412.
    if (entry >= row.size() || !std::isfinite(row[entry]) || row[entry] < 0.0 || row[entry] > 2.0e9)
        return -1;
    return static_cast<long>(row[entry]);
}

} // namespace

long CCAAverage::WindowStart(const std::vector<double>& row, long length)
{
    const long start = EntryIndex(row, kStartEntry);
    return start < 0 ? 0 : CCycleOverlay::LeadingWindowStart(start, length);
}

void CCAAverage::Build(const std::deque<float>& values, std::vector<std::vector<double>>& rows, long length,
                       const std::vector<bool>& ticked, int selected, double y_max, double y_min)
{
    length = std::max(length, 0L);
    std::vector<long> starts;
    starts.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        starts.push_back(WindowStart(rows[i], length));
        if (rows[i].size() > kTickEntry)
            rows[i][kTickEntry] = i < ticked.size() && ticked[i] ? 1.0 : 0.0;
    }
    // An index past the last row counts as no selection, which keeps the row and start lookups
    // below in range.
    if (selected >= static_cast<int>(rows.size()))
        selected = -1;
    // The overlay takes y_min before y_max, the reverse of this method's own parameters.
    m_overlay.Build(values, starts, length, ticked, selected, y_min, y_max, static_cast<double>(length));

    // Offsets are reached from offset 0 on, so the reached ones are a leading run.
    m_average.clear();
    if (m_overlay.NumTicked() > 0)
        for (size_t k = 0; k < m_overlay.Counts().size() && m_overlay.Counts()[k] > 0; ++k)
            m_average.push_back(m_overlay.AverageValues()[k]);

    // The difference is tested too, since finite ends such as 1e308 and -1e308 overflow when
    // subtracted. The average above is already filled by then, so it survives an undrawable range.
    const bool drawable = std::isfinite(y_max) && std::isfinite(y_min) && std::isfinite(y_max - y_min) &&
                          y_max != y_min;
    m_average_points.clear();
    m_selected_points.clear();
    if (!drawable || rows.empty())
        return;
    m_average_points = m_overlay.Average();
    m_selected_points = m_overlay.Selected();

    const size_t marked = selected < 0 ? 0 : static_cast<size_t>(selected);
    // With length 200 and a start entry of 500 the window opens at 480, so Min lies 20 points into
    // it.
    const long origin = selected < 0 ? 0 : starts[marked];
    const struct
    {
        size_t entry;
        const wxChar* label;
        double offset;
    } markers[] = {{kStartEntry, wxT("Min"), -0.05},
                   {kRiseEntry, wxT("MaxD"), -0.01},
                   {kPeakEntry, wxT("Max"), 0.01},
                   {kFallEntry, wxT("MinD"), 0.0}};
    for (const auto& m : markers) {
        const long index = EntryIndex(rows[marked], m.entry);
        if (index >= 0)
            m_overlay.AddMarkerAt(m.label, index, origin, m.offset);
    }
}

wxString CCAAverage::InfoText(const wxDateTime& start, double duration_seconds)
{
    const wxString stamp = wxT("%Y-%m-%d    %H:%M:%S.%l\n");
    if (!std::isfinite(duration_seconds))
        duration_seconds = 0.0;
    wxString text = _("Selection Start:\t");
    text << start.Format(stamp);
    wxString duration = _("Selection Duration:\t%g\tsec\n");
    // Replaced as text, not formatted, so the number ignores the locale; a translation must keep
    // the %g.
    duration.Replace(wxT("%g"), wxString::FromUTF8(numtext::FormatG(duration_seconds)));
    text << duration;
    const double whole_seconds = std::trunc(duration_seconds);
    // Both parts are cut towards zero: 2.3456 s adds 2 s and 345 ms.
    const double whole_ms = std::trunc((duration_seconds - whole_seconds) * 1000.0);
    wxDateTime stop = start;
    // A duration beyond this bound leaves the stop equal to the start.
    if (stop.IsValid() && std::fabs(duration_seconds) < 1.0e9)
        stop += wxTimeSpan::Seconds(static_cast<wxLongLong>(whole_seconds)) +
                wxTimeSpan::Milliseconds(static_cast<wxLongLong>(whole_ms));
    text << _("Selection Stop: ") << stop.Format(stamp);
    return text;
}

wxString CCAAverage::ExportText(const std::vector<double>& average, double rate)
{
    // Cut to a whole number, 99.9 giving 99; a rate an int cannot hold is written as 0.
    const int speed = std::isfinite(rate) && std::fabs(rate) < 2.0e9 ? static_cast<int>(rate) : 0;
    wxString text = _("Average Cycle Export \n");
    text << wxString::Format(_("Sampling Speed: %d\n"), speed);
    text << _("Ca Concentration\n ");
    for (const double v : average)
        text << wxString::FromUTF8(numtext::FormatG(v)) << wxT("\n");
    text << wxT("\n");
    return text;
}
