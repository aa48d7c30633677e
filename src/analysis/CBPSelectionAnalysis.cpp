#include "analysis/CBPSelectionAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <wx/intl.h>

#include "analysis/CCycleOverlay.h"
#include "analysis/ChannelUnits.h"
#include "common/OrderedJobs.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CSmoothedDerivative.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/SampleGaps.h"
#include "model/COfflineCalcData.h"
#include "model/MarkValues.h"

namespace {

constexpr size_t kSensitivityEntry = 34;
constexpr double kDefaultSensitivity = 5.0;
// The rows of a selection are worked out on this many threads at most, each taking runs of
// this many beats, and a thread for every run at least.
constexpr size_t kMaxRowThreads = 4;
constexpr size_t kBeatsPerRun = 4;

// A cursor position as a whole display point, kept inside [-1, limit] before truncation.
long CursorPoint(double cursor, long limit)
{
    if (std::isnan(cursor))
        return -1;
    return static_cast<long>(std::clamp(cursor, -1.0, static_cast<double>(limit)));
}

double Sensitivity(const COfflineCalcData& settings)
{
    if (settings.m_params.size() <= kSensitivityEntry)
        return kDefaultSensitivity;
    const double s = settings.m_params[kSensitivityEntry];
    if (std::isnan(s))
        return CBPSelectionAnalysis::kMinSensitivity;
    return std::clamp(s, CBPSelectionAnalysis::kMinSensitivity, CBPSelectionAnalysis::kMaxSensitivity);
}

// The same entries, bit for bit (a NaN entry is the same as itself).
bool SameEntries(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The row `earlier` holds for the beat [b0, b1) followed by the beat starting at `next`; null
// when it holds no such beat, or holds it emptied for a plateau: whether a beat holds one is
// judged anew with each search, and a beat that now holds none has a heart's row.
const std::vector<double>* EarlierRow(const CBPSelectionAnalysis::Result& earlier, long b0, long b1, long next)
{
    const std::vector<int>& bounds = earlier.m_boundaries;
    const auto at = std::lower_bound(bounds.begin(), bounds.end(), b0);
    if (at == bounds.end() || *at != b0)
        return nullptr;
    const size_t i = static_cast<size_t>(at - bounds.begin());
    if (i + 1 >= bounds.size() || i >= earlier.m_rows.size() || bounds[i + 1] != b1)
        return nullptr;
    const long after = i + 2 < bounds.size() ? bounds[i + 2] : earlier.m_after;
    if (after != next || std::binary_search(earlier.m_plateau_beats.begin(), earlier.m_plateau_beats.end(),
                                            static_cast<int>(i)))
        return nullptr;
    return &earlier.m_rows[i];
}

} // namespace

void CBPSelectionAnalysis::Load(Series series, double rate)
{
    static std::atomic<unsigned long long> loads{0};
    m_load = ++loads;
    m_series = std::move(series);
    m_rate = rate;
    m_loaded = false;
    m_dpdt_max = m_dpdt_min = 0.0;
    m_derivatives.assign(kPressures, std::deque<float>());
    m_second_derivative.clear();
    m_third_derivative.clear();
    m_fourth_derivative.clear();
    if (!m_series.m_connected[0])
        return;
    if (!m_series.m_has_ecg)
        m_series.m_ecg.clear();
    // A gap in a pressure holds its last value: the beats on either side of it are found. A beat
    // of pressure 1 that holds one has no values, as one that holds a plateau; a beat over a gap
    // of another pressure has none of that pressure's values.
    for (int k = 0; k < kPressures; ++k) {
        std::deque<float>& pressure = m_series.m_pressures[static_cast<size_t>(k)];
        m_gaps[static_cast<size_t>(k)] = samplegaps::GapsOf(pressure);
        samplegaps::HoldOverGaps(pressure);
    }
    samplegaps::HoldOverGaps(m_series.m_ecg);

    const std::deque<float>& first = m_series.m_pressures[0];
    const size_t n = first.size();
    CSmoothedDerivative smoothed(rate);
    for (const float v : first)
        smoothed.Push(v);
    m_dpdt_max = smoothed.Max();
    m_dpdt_min = smoothed.Min();

    CTvxDerivative derivative;
    const float frate = static_cast<float>(rate);
    const unsigned int count = static_cast<unsigned int>(n);
    for (int k = 0; k < kPressures; ++k) {
        if (!m_series.m_connected[static_cast<size_t>(k)])
            continue;
        const std::deque<float>& p = m_series.m_pressures[static_cast<size_t>(k)];
        std::deque<float>& d = m_derivatives[static_cast<size_t>(k)];
        d.assign(p.size(), 0.0f);
        derivative.CalcDerivative(p, d, frate, 3, static_cast<unsigned int>(p.size()), 0);
    }
    m_second_derivative.assign(n, 0.0f);
    m_third_derivative.assign(n, 0.0f);
    m_fourth_derivative.assign(n, 0.0f);
    derivative.CalcDerivative(m_derivatives[0], m_second_derivative, frate, 6, count, 0);
    derivative.CalcDerivative(m_second_derivative, m_third_derivative, frate, 9, count, 0);
    derivative.CalcDerivative(m_third_derivative, m_fourth_derivative, frate, 12, count, 0);
    m_loaded = true;
}

bool CBPSelectionAnalysis::Analyse(const COfflineCalcData& settings, double cursor_a, double cursor_b,
                                   bool use_derivative, const std::vector<CBPDisplayMark>& marks,
                                   Result& result, bool* no_pulses, const Result* earlier) const
{
    if (no_pulses)
        *no_pulses = false;
    if (!m_loaded || !(m_rate > 0.0))
        return false;
    const std::deque<float>& first = m_series.m_pressures[0];
    const long n = static_cast<long>(first.size());
    long start = CursorPoint(cursor_a, n);
    long end = CursorPoint(cursor_b, n);
    if (end < start)
        std::swap(start, end);
    if (start < 0)
        start = 0;
    if (end < start)
        end = n;
    if (end - start < 2)
        return false;

    // The thresholds the result reports: the extreme slopes, or the selection's pressure range
    // about its middle, divided by the sensitivity. The beats themselves are judged against the
    // typical pulse around each, by its slope or by its rise in pressure.
    const double s = Sensitivity(settings);
    double upper = 0.0;
    double lower = 0.0;
    if (use_derivative) {
        upper = m_dpdt_max / s;
        lower = m_dpdt_min / s;
    } else {
        const auto [lo, hi] = std::minmax_element(first.begin() + start, first.begin() + end);
        const double mid = (static_cast<double>(*hi) + *lo) / 2.0;
        const double span = static_cast<double>(*hi) - *lo;
        upper = mid + span / s;
        lower = mid - span / s;
    }

    const CAutoMarkCalculation calc;
    // The boundaries are searched past the selection's end: the first one after it closes the
    // last whole beat for the values that need the next beat (its end-diastole), and no beat
    // runs past the end. A selection opening within a beat starts at the next foot.
    std::vector<std::pair<long, long>> plateaus;
    std::vector<int> boundaries = calc.FindPressureBeatsFrom(first, start, n, s, m_rate, !use_derivative, &plateaus);
    plateaus.insert(plateaus.end(), m_gaps[0].begin(), m_gaps[0].end());
    if (boundaries.empty()) {
        if (no_pulses)
            *no_pulses = true;
        return false;
    }
    long after = n;
    const auto beyond = std::find_if(boundaries.begin(), boundaries.end(), [end](int b) { return b >= end; });
    if (beyond != boundaries.end()) {
        after = *beyond;
        boundaries.erase(beyond, boundaries.end());
    }
    if (boundaries.size() < 2)
        return false;

    std::vector<const std::deque<float>*> pressures(kPressures, nullptr);
    for (int k = 0; k < kPressures; ++k)
        if (m_series.m_connected[static_cast<size_t>(k)])
            pressures[static_cast<size_t>(k)] = &m_series.m_pressures[static_cast<size_t>(k)];
    const std::deque<float>* ecg = m_series.m_has_ecg ? &m_series.m_ecg : nullptr;

    Result out;
    out.m_start = start;
    out.m_end = end;
    out.m_upper_threshold = upper;
    out.m_lower_threshold = lower;
    out.m_after = after;
    out.m_load = m_load;
    out.m_params = settings.m_params;
    const size_t beats = boundaries.size() - 1;
    out.m_rows.resize(beats);
    // The rows depend on the loaded copies, the settings' entries and the beat's boundaries and
    // the next beat's start only: an earlier result's row of the same beat stands.
    const bool reuse = earlier && earlier->m_load == m_load && SameEntries(earlier->m_params, settings.m_params);
    std::vector<size_t> todo;
    todo.reserve(beats);
    for (size_t j = 0; j < beats; ++j) {
        const long next = j + 2 < boundaries.size() ? boundaries[j + 2] : after;
        const std::vector<double>* kept = reuse ? EarlierRow(*earlier, boundaries[j], boundaries[j + 1], next) : nullptr;
        if (kept)
            out.m_rows[j] = *kept;
        else
            todo.push_back(j);
    }
    // Each beat's row is worked out on its own: many beats are shared out over a few threads,
    // each taking runs of them.
    auto rowsOf = [&](size_t first, size_t last) {
        for (size_t t = first; t < last; ++t) {
            const size_t j = todo[t];
            const long next = j + 2 < boundaries.size() ? boundaries[j + 2] : after;
            std::vector<double> row = calc.CalculateBPParameters(settings, pressures, m_derivatives, ecg,
                                                                 m_second_derivative, m_fourth_derivative,
                                                                 static_cast<float>(m_rate), boundaries[j],
                                                                 boundaries[j + 1], next);
            row.resize(std::max<size_t>(row.size(), kRowSize), 0.0);
            out.m_rows[j] = std::move(row);
        }
    };
    const size_t threads =
        std::min<size_t>({COrderedJobs::MachineWorkers(), kMaxRowThreads, todo.size() / kBeatsPerRun});
    if (threads < 2) {
        rowsOf(0, todo.size());
    } else {
        // The threads, this one among them, take the next run of beats until none is left.
        std::atomic<size_t> taken{0};
        auto work = [&] {
            for (size_t first; (first = taken.fetch_add(kBeatsPerRun)) < todo.size();)
                rowsOf(first, std::min(todo.size(), first + kBeatsPerRun));
        };
        COrderedJobs jobs(static_cast<unsigned>(threads - 1));
        for (size_t t = 1; t < threads; ++t)
            jobs.Add(work, [] {});
        work();
        jobs.Finish();
    }
    int longest = 0;
    for (size_t j = 0; j < beats; ++j) {
        const long b0 = boundaries[j];
        const long b1 = boundaries[j + 1];
        std::vector<double>& row = out.m_rows[j];
        const bool plateau = CAutoMarkCalculation::HoldsPlateau(plateaus, b0, b1);
        // The overlay's window fits the beats of a heart.
        if (!plateau)
            longest = std::max(longest, static_cast<int>(b1 - b0));
        if (plateau) {
            // No heart's values: the plateau's level, the beat it cut and the time across it.
            out.m_plateau_beats.push_back(static_cast<int>(j));
            for (size_t e = 2; e < row.size(); ++e)
                if (e < static_cast<size_t>(kBarometricEntry) || e > static_cast<size_t>(kMarkEntry))
                    row[e] = std::numeric_limits<double>::quiet_NaN();
        } else {
            // A gap of another pressure empties that pressure's columns only: the beat, timed by
            // pressure 1, keeps its other values.
            for (int k = 1; k < kPressures; ++k) {
                if (!m_series.m_connected[static_cast<size_t>(k)] ||
                    !samplegaps::Overlaps(m_gaps[static_cast<size_t>(k)], b0, b1))
                    continue;
                out.m_pressure_gap_beats.emplace_back(static_cast<int>(j), k);
                const size_t from = static_cast<size_t>(kFirstPressureColumn + kColumnsPerPressure * k);
                for (size_t e = from; e < from + kColumnsPerPressure && e < row.size(); ++e)
                    row[e] = std::numeric_limits<double>::quiet_NaN();
            }
        }
        wxString notes;
        for (const CBPDisplayMark& mark : marks)
            if (b0 <= mark.m_display_index && mark.m_display_index < b1)
                notes += mark.m_text;
        row[kBarometricEntry] = ParseMarkValue(notes, _("Baro.P.="), _("mmHg"));
        row[kTemperatureEntry] = ParseMarkValue(notes, _("Temp.="), _("degC:"));
        out.m_notes.push_back(notes);
    }
    out.m_boundaries = std::move(boundaries);
    out.m_max_beat_length = static_cast<int>(1.1 * longest);
    result = std::move(out);
    return true;
}

wxString CBPSelectionAnalysis::NoPulsesText()
{
    return _("No pulses found: the channel shows no beats above its noise");
}

wxString CBPSelectionAnalysis::PlateauText(const std::vector<int>& plateau_beats)
{
    if (plateau_beats.empty())
        return wxString();
    wxString numbers;
    for (const int j : plateau_beats)
        numbers += (numbers.empty() ? wxString() : wxString(wxT(", "))) + wxString::Format(wxT("%d"), j + 1);
    return wxString::Format(wxPLURAL("beat %s holds a flat or saturated stretch (a flush, a zeroing, the "
                                     "transducer's end of scale) or a gap in the recording and has no values",
                                     "beats %s hold a flat or saturated stretch (a flush, a zeroing, the "
                                     "transducer's end of scale) or a gap in the recording and have no values",
                                     static_cast<int>(plateau_beats.size())),
                            numbers);
}

wxString CBPSelectionAnalysis::PressureGapText(const std::vector<std::pair<int, int>>& gap_beats)
{
    wxString text;
    for (int k = 1; k < kPressures; ++k) {
        wxString numbers;
        int count = 0;
        for (const auto& [beat, pressure] : gap_beats)
            if (pressure == k) {
                numbers += (numbers.empty() ? wxString() : wxString(wxT(", "))) + wxString::Format(wxT("%d"), beat + 1);
                ++count;
            }
        if (count == 0)
            continue;
        if (!text.empty())
            text += wxT("; ");
        text += wxString::Format(wxPLURAL("beat %s holds a gap in the recording of pressure %d and has no values of it",
                                          "beats %s hold a gap in the recording of pressure %d and have no values of it",
                                          count),
                                 numbers, k + 1);
    }
    return text;
}

std::vector<wxString> CBPSelectionAnalysis::UnitTexts(const std::vector<wxString>& standard,
                                                      const std::array<wxString, kPressures>& pressure_units,
                                                      std::vector<int>& not_pressures)
{
    std::vector<wxString> units = standard;
    not_pressures.clear();
    for (int k = 0; k < kPressures; ++k) {
        const wxString own = wxString(pressure_units[static_cast<size_t>(k)]).Trim(true).Trim(false);
        if (own.empty() || channelunits::Suits(own, channelunits::Kind::Pressure))
            continue;
        not_pressures.push_back(k + 1);
        const size_t first = static_cast<size_t>(kFirstPressureColumn + kColumnsPerPressure * k);
        for (size_t c = first; c < first + kColumnsPerPressure && c < units.size(); ++c)
            units[c].Replace(wxT("mmHg"), own);
    }
    return units;
}

std::bitset<128> CBPSelectionAnalysis::MissingValueColumns()
{
    // The row's entries are the table's columns.
    return CAutoMarkCalculation::BPNoValueEntries();
}

const std::vector<CBPSelectionAnalysis::MarkerKind>& CBPSelectionAnalysis::OverlayMarkers()
{
    static const std::vector<MarkerKind> markers = {
        {3, "D", 121, -0.05},     {1, "ED", 117, -0.05}, {4, "MaxDP", 118, 0.0},  {0, "ES", 116, 0.0},
        {2, "S", 120, 0.05},      {6, "N", 122, 0.0},    {5, "MinDP", 119, 0.0}, {7, "FillEnd", 123, 0.0},
    };
    return markers;
}

void CBPSelectionAnalysis::AddOverlayMarkers(CCycleOverlay& overlay, const std::vector<double>& row,
                                             const std::vector<bool>& display_checked)
{
    for (const MarkerKind& m : OverlayMarkers()) {
        const size_t item = static_cast<size_t>(m.m_display_item);
        const size_t entry = static_cast<size_t>(m.m_entry);
        if (item >= display_checked.size() || !display_checked[item] || entry >= row.size() ||
            !std::isfinite(row[entry]))
            continue;
        // Only the diastolic label may sit above the top of the graph.
        overlay.AddMarker(wxString::FromUTF8(m.m_label), static_cast<long>(row[entry]), m.m_y_offset, m.m_display_item == 3);
    }
}
