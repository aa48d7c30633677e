#include "analysis/CPVLoopDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "analysis/ChannelUnits.h"
#include "common/ResultLabels.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CSmoothedDerivative.h"
#include "dsp/SampleGaps.h"
#include "dsp/StrokeSlope.h"

std::vector<double> CPVLoopSettings::ToParams() const
{
    return {static_cast<double>(tau_limit),  static_cast<double>(es_offset), static_cast<double>(es_algorithm),
            static_cast<double>(use_ecg),    static_cast<double>(sensitivity), static_cast<double>(prsw_basis),
            static_cast<double>(ed_offset),  static_cast<double>(volume_units)};
}

bool CPVLoopSettings::StoredValue(const std::vector<double>& params, int index, int lo, int hi, int& value)
{
    if (index < 0 || static_cast<size_t>(index) >= params.size() || std::isnan(params[static_cast<size_t>(index)]))
        return false;
    value = static_cast<int>(std::clamp(params[static_cast<size_t>(index)], static_cast<double>(lo),
                                        static_cast<double>(hi)));
    return true;
}

std::vector<wxString> PVLoopUnitTexts(int volume_units)
{
    std::vector<wxString> units(Online_PVLOOP_Units, Online_PVLOOP_Units + ONLINE_PVLOOP_COLUMNS);
    if (volume_units != 1)
        return units;
    for (int k = 9; k <= 13; ++k)
        units[static_cast<size_t>(k)] = _("mL");
    units[14] = _("mL/min");
    units[15] = _("%");
    units[16] = _("Joule");
    units[17] = _("Watt");
    units[18] = _("Watt/(mL*mL)");
    units[19] = _("mmHg/mL");
    units[20] = _("Joule");
    units[21] = _("Joule");
    return units;
}

std::vector<wxString> PVLoopUnitTexts(int volume_units, const wxString& channel_unit)
{
    wxString prefix;
    if (!channelunits::OwnVolumeUnit(channel_unit, prefix))
        return PVLoopUnitTexts(volume_units);
    wxString u = channel_unit;
    u.Trim(true).Trim(false);
    std::vector<wxString> units = PVLoopUnitTexts(0);
    for (int k = 9; k <= 13; ++k)
        units[static_cast<size_t>(k)] = u;
    units[14] = u + wxT("/min");
    units[16] = units[20] = units[21] = prefix + _("Joule");
    units[17] = prefix + _("Watt");
    units[18] = prefix + _("Watt") + wxT("/(") + u + wxT("*") + u + wxT(")");
    units[19] = wxT("mmHg/") + u;
    return units;
}

namespace {

// The display point scaled to its channel's display range; 0 for an empty range.
float ScaledToRange(float value, double top, double bottom)
{
    const double span = top - bottom;
    if (!(span != 0.0) || !std::isfinite(span))
        return 0.0f;
    return static_cast<float>((value - bottom) / span);
}

} // namespace

void CPVLoopDetection::Load(std::deque<float> pressure, std::deque<float> volume, std::deque<float> ecg,
                            double pressure_max, double pressure_min, double volume_max, double volume_min,
                            float rate)
{
    m_num_points = static_cast<int>(std::min(pressure.size(), volume.size()));
    // A gap in either channel holds its last value: the loops on either side of it are found,
    // and one that holds a gap has no values.
    m_gaps = samplegaps::StretchesWhere(static_cast<size_t>(m_num_points), [&](size_t i) {
        return !(std::isfinite(pressure[i]) && std::isfinite(volume[i]));
    });
    samplegaps::HoldOverGaps(pressure);
    samplegaps::HoldOverGaps(volume);
    samplegaps::HoldOverGaps(ecg);
    pressure.resize(static_cast<size_t>(m_num_points));
    volume.resize(static_cast<size_t>(m_num_points));
    m_pressure_values = std::move(pressure);
    m_volume_values = std::move(volume);
    m_ecg_values = std::move(ecg);
    m_rate = rate;
    m_ecg_max = m_ecg_min = m_ecg_values.empty() ? 0.0 : m_ecg_values.front();
    for (float v : m_ecg_values) {
        m_ecg_max = std::max(m_ecg_max, static_cast<double>(v));
        m_ecg_min = std::min(m_ecg_min, static_cast<double>(v));
    }

    const size_t n = static_cast<size_t>(m_num_points);
    m_raw_points.assign(3 * n, 0.0f);
    CSmoothedDerivative derivative(rate);
    for (size_t i = 0; i < n; ++i) {
        const float s = ScaledToRange(m_pressure_values[i], pressure_max, pressure_min);
        m_raw_points[i] = 0.5f + s / 2.0f;
        m_raw_points[n + i] = ScaledToRange(m_volume_values[i], volume_max, volume_min) / 2.0f;
        // The derivative runs on the pressure as the strip shows it, rebuilt from the trace.
        const double shown = pressure_min + s * (pressure_max - pressure_min);
        m_raw_points[2 * n + i] = static_cast<float>(derivative.Push(shown));
    }
    m_dpdt_max = derivative.Max();
    m_dpdt_min = derivative.Min();
}

bool CPVLoopDetection::Detect(double cursor_a, double cursor_b, const CPVLoopSettings& settings)
{
    const int n = m_num_points;
    // Cursors far outside the buffer (or not numbers) are brought to its ends before truncation.
    const auto index = [n](double c) {
        return std::isnan(c) ? -1 : static_cast<int>(std::clamp(c, -1.0, static_cast<double>(n)));
    };
    int start = index(cursor_a);
    int stop = index(cursor_b);
    if (stop < start)
        std::swap(start, stop);
    start = std::max(start, 0);
    if (stop < start)
        stop = n;
    m_sel_start = start;
    m_sel_stop = stop;
    if (n <= 0)
        return false;

    // A channel pinned at one value over the whole selection (not a gap: that has no value at all)
    // holds no heart's loop; the loops of an earlier selection go.
    m_flat = Flat::None;
    if (samplegaps::PinnedBetween(m_pressure_values, m_gaps, start, stop))
        m_flat = Flat::Pressure;
    else if (samplegaps::PinnedBetween(m_volume_values, m_gaps, start, stop))
        m_flat = Flat::Volume;
    if (m_flat != Flat::None) {
        m_cycle_starts.clear();
        m_cycle_values.clear();
        m_cycle_fits.clear();
        m_gap_loops = m_flat_loops = m_no_edv_loops = m_no_ejection_loops = m_reversed_loops = 0;
        return false;
    }

    const int sensitivity = std::clamp(settings.sensitivity, kMinSensitivity, kMaxSensitivity);
    m_upper_threshold = static_cast<float>(m_dpdt_max / sensitivity);
    m_lower_threshold = static_cast<float>(m_dpdt_min / sensitivity);

    // The beats: upstrokes that rise clear of the pressure's noise, a refractory spacing apart,
    // as the blood-pressure module finds them between the same cursors (judged with the samples
    // before the selection and after it, whose beats tell a pulse from noise as the selection's
    // own do; the feet kept are those inside it), each taken where it rises through the middle of
    // the selection's pressure range (where its foot lies depends on what comes before it). Each
    // loop boundary is the lowest point of the pressure (its mean over a fiftieth of the beat)
    // before an upstroke: between two upstrokes, or before the first where the pressure falls
    // into it from the selection's start by more than its noise (a selection that opens in a
    // filling has its lowest point, with noise, a few samples after its start: that is no
    // end-diastole, and the part of a loop after it no loop).
    CAutoMarkCalculation calc;
    std::vector<int> feet = calc.FindPressureBeatsFrom(m_pressure_values, start, n, sensitivity, m_rate);
    const auto beyond = std::lower_bound(feet.begin(), feet.end(), stop);
    // The first beat after the selection and the one after that, which bound the last loop's end.
    const long later_foot = beyond != feet.end() ? *beyond : -1;
    const long later_to = beyond != feet.end() && beyond + 1 != feet.end() ? *(beyond + 1) : static_cast<long>(n);
    feet.erase(beyond, feet.end());
    std::vector<int> starts;
    if (!feet.empty()) {
        const auto P = [this](long i) { return static_cast<double>(m_pressure_values[static_cast<size_t>(i)]); };
        const long beat = feet.size() >= 2 ? (feet.back() - feet.front()) / static_cast<long>(feet.size() - 1)
                                           : feet.front() - start;
        const long half = std::max(1L, beat / 100);
        std::vector<double> sums(static_cast<size_t>(n) + 1, 0.0);
        for (long i = 0; i < n; ++i)
            sums[static_cast<size_t>(i) + 1] = sums[static_cast<size_t>(i)] + P(i);
        const auto Mean = [&](long i) {
            const long lo = std::max(0L, i - half), hi = std::min(static_cast<long>(n), i + half + 1);
            return (sums[static_cast<size_t>(hi)] - sums[static_cast<size_t>(lo)]) / static_cast<double>(hi - lo);
        };
        const auto Lowest = [&](long from, long to) {
            long low = from;
            for (long i = from; i < to; ++i)
                if (Mean(i) < Mean(low))
                    low = i;
            return low;
        };
        double low = Mean(start), high = low;
        for (long i = start; i < stop; ++i) {
            low = std::min(low, Mean(i));
            high = std::max(high, Mean(i));
        }
        std::vector<long> upstrokes;
        for (size_t k = 0; k < feet.size(); ++k) {
            const long to = k + 1 < feet.size() ? feet[k + 1] : stop;
            const double at = CAutoMarkCalculation::RisingCrossing(m_pressure_values, feet[k], to, 0.5 * (low + high));
            // An upstroke cut by the selection's end is taken at its foot.
            const long upstroke = at >= 0.0 ? static_cast<long>(at) : feet[k];
            if (upstrokes.empty() || upstroke > upstrokes.back())
                upstrokes.push_back(upstroke);
        }
        if (!upstrokes.empty()) {
            const long first = Lowest(start, upstrokes.front());
            double before = Mean(first);
            for (long i = start; i < first; ++i)
                before = std::max(before, Mean(i));
            const double noise = CAutoMarkCalculation::TraceNoise(m_pressure_values, start, stop, half);
            if (first > start && before - Mean(first) > CAutoMarkCalculation::kClearOfNoise * noise)
                starts.push_back(static_cast<int>(first));
            for (size_t k = 1; k < upstrokes.size(); ++k)
                starts.push_back(static_cast<int>(Lowest(upstrokes[k - 1] + 1, upstrokes[k])));
            // The last loop ends at the lowest point before the next upstroke, which may come
            // after the selection (the feet were found over the data after it too): where that
            // point lies inside the selection and the pressure rises out of it up to the
            // selection's end, the selection holds the whole loop (one closing in the filling
            // after it lost that loop), and not where it closes on a relaxation's flat tail. A
            // filling rises by only a few mmHg, so the rise is read two ways, each held clear of
            // its own noise: the largest of the running means up to the selection's end less the
            // lowest point's (the noise of two such means), which sees a rise over a few means'
            // spans, and the slope of the least-squares line through the samples from the lowest
            // point to the selection's end (the noise over the root of their moment about their
            // centre), which sees a steady rise over many more samples than a mean's (the means
            // alone lost the loop at 200 samples a loop under 1 mmHg, a third of a loop into its
            // filling). A loop after the data's last upstroke has no next upstroke and no period.
            if (later_foot >= 0) {
                const double at =
                    CAutoMarkCalculation::RisingCrossing(m_pressure_values, later_foot, later_to, 0.5 * (low + high));
                const long next = at >= 0.0 ? static_cast<long>(at) : later_foot;
                if (next > upstrokes.back() + 1) {
                    const long end = Lowest(upstrokes.back() + 1, next);
                    double after = Mean(end);
                    for (long i = end + 1; i < stop; ++i)
                        after = std::max(after, Mean(i));
                    const double means_noise = noise * std::sqrt(2.0 / static_cast<double>(2 * half + 1));
                    bool rises = after - Mean(end) > CAutoMarkCalculation::kClearOfNoise * means_noise;
                    if (!rises && stop - end >= 3) {
                        const automark::StraightLine line = automark::FitStraightLine(m_pressure_values, end, stop - 1);
                        rises = line.slope * std::sqrt(line.moment) > CAutoMarkCalculation::kClearOfNoise * noise;
                    }
                    if (end < stop && rises)
                        starts.push_back(static_cast<int>(end));
                }
            }
        }
    }
    if (starts.size() < 2)
        return false;

    // The ECG takes part only when asked for; without it the ED point follows the pressure-volume
    // rule.
    static const std::deque<float> no_ecg;
    const std::deque<float>& ecg = settings.use_ecg ? m_ecg_values : no_ecg;
    m_cycle_starts = std::move(starts);
    m_cycle_values.clear();
    m_cycle_values.reserve(m_cycle_starts.size() - 1);
    m_cycle_fits.assign(m_cycle_starts.size() - 1, RelaxationConstants());
    for (size_t i = 0; i + 1 < m_cycle_starts.size(); ++i)
        m_cycle_values.push_back(calc.CalculatePVLoopParameters(
            m_pressure_values, m_volume_values, ecg, m_rate, m_cycle_starts[i], m_cycle_starts[i + 1],
            static_cast<float>(settings.tau_limit), settings.es_offset, settings.es_algorithm, settings.ed_offset,
            settings.volume_units, &m_cycle_fits[i]));
    // The heart rate of a loop is the period from its upstroke to the next one, each where the
    // pressure first rises through the middle of the loop's range: the steep rise puts that
    // within a sample whatever the noise, where the lowest point of a filling or the highest of
    // an ejection moves with it. Every boundary comes before an upstroke, so the last loop has
    // its next one too.
    for (size_t i = 0; i < m_cycle_values.size(); ++i) {
        std::vector<double>& row = m_cycle_values[i];
        if (row.size() < 20)
            continue;
        const long a = m_cycle_starts[i], b = m_cycle_starts[i + 1];
        const double level = 0.5 * (row[5] + row[6]);
        const double upstroke = CAutoMarkCalculation::RisingCrossing(m_pressure_values, a, b, level);
        const double next = CAutoMarkCalculation::RisingCrossing(m_pressure_values, b, n, level);
        if (upstroke >= 0.0 && next > upstroke && m_rate > 0.0f) {
            row[2] = 60.0 * m_rate / (next - upstroke);
            row[14] = row[2] * row[13];
        }
    }
    // A loop over a gap of the recording has no heart's values: its number and time stay, its
    // values are missing (NaN) and no relaxation fit of it is reported as failed.
    // One of which half or more holds one value in either channel (pinned) has none either: a
    // pinned pressure read as its ESP, a pinned volume as a stroke volume and EF of 0.
    m_gap_loops = m_flat_loops = 0;
    for (size_t i = 0; i < m_cycle_values.size(); ++i) {
        const long a = m_cycle_starts[i], b = m_cycle_starts[i + 1];
        if (samplegaps::Overlaps(m_gaps, a, b))
            ++m_gap_loops;
        else if (samplegaps::HoldsPinnedStretch(m_pressure_values, a, b) ||
                 samplegaps::HoldsPinnedStretch(m_volume_values, a, b))
            ++m_flat_loops;
        else
            continue;
        std::vector<double>& row = m_cycle_values[i];
        for (size_t e = 2; e < row.size() && e < static_cast<size_t>(ONLINE_PVLOOP_COLUMNS); ++e)
            row[e] = std::numeric_limits<double>::quiet_NaN();
        m_cycle_fits[i].weiss_fault = m_cycle_fits[i].logistic_fault = m_cycle_fits[i].glantz_fault =
            RelaxationFault::None;
    }
    // EF and plPwr without an EDV, EA without a stroke volume have no value: the results sheet's
    // missing mark keeps them out of the summaries.
    //
    // A heart that does not eject (an isovolumic beat against a closed outflow) leaves its volume
    // where it was but for the catheter: its noise, and a drift that carries on through every
    // phase of the loop. The noise reads a stroke volume of 0.02 to 0.2 uL under 0.3 uL of it;
    // a volume drifting down reads, from end-diastole to end-systole, what the drift makes over
    // that time (a few uL), which ESP over it read as an EA of tens to thousands. The drift is
    // the loop's net change: a heart returns to the same volume at the same phase of the next
    // beat, so the volume at the loop's start and at the next loop's start (their means over a
    // fiftieth of the loop) differ by what the catheter added. A stroke volume no larger than the
    // net fall's share over the time from end-diastole to end-systole, plus kClearOfNoise
    // deviations of the volume's noise (at least the rounding of the float that holds it), is
    // no ejection: SV, CO and EF are 0 and EA has no value. A loop whose volume rises at the
    // higher pressures read an SV of 0 already (see CalculatePVLoopParameters).
    //
    // A loop that turns the other way round by more than any drift makes (its area, negative,
    // beyond the pressure's swing times the net change and the noise: a volume that only drifts
    // encloses no more) is a volume channel of reversed sign, whose volume rises while the heart
    // ejects: its volumes, stroke, output, power and EA read the wrong phases and have no value.
    m_no_edv_loops = m_no_ejection_loops = m_reversed_loops = 0;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < m_cycle_values.size(); ++i) {
        std::vector<double>& row = m_cycle_values[i];
        if (row.size() < 39 || std::isnan(row[12]))
            continue;
        const long a = m_cycle_starts[i], b = m_cycle_starts[i + 1];
        const long h = std::max(1L, (b - a) / 50);
        const auto MeanFrom = [this](long from, long count) {
            double sum = 0.0;
            for (long j = from; j < from + count; ++j)
                sum += m_volume_values[static_cast<size_t>(j)];
            return sum / static_cast<double>(count);
        };
        const long window = std::min(h, static_cast<long>(n) - b);
        const double net = window > 0 ? MeanFrom(b, window) - MeanFrom(a, window) : 0.0;
        const double rounding =
            std::numeric_limits<float>::epsilon() * std::max(std::fabs(row[9]), std::fabs(row[10]));
        const double noise =
            std::max(CAutoMarkCalculation::TraceNoise(m_volume_values, a, b, std::max(1L, (b - a) / 100)), rounding);
        const double clear = CAutoMarkCalculation::kClearOfNoise * noise;
        if (row[38] < 0.0 && -row[38] > (row[5] - row[6]) * (std::fabs(net) + clear)) {
            for (size_t e : {11u, 12u, 13u, 14u, 15u, 17u, 18u, 19u})
                row[e] = nan;
            ++m_reversed_loops;
            continue;
        }
        if (row[12] == 0.0) {
            row[15] = row[18] = -1.0;
            ++m_no_edv_loops;
        }
        const double ejection_time = std::fabs(row[29] - row[30]);
        const double drift = std::max(0.0, -net) * ejection_time / static_cast<double>(b - a);
        if (row[13] <= drift + clear) {
            row[13] = row[14] = 0.0;
            if (row[15] != -1.0)
                row[15] = 0.0;
            row[19] = -1.0;
            ++m_no_ejection_loops;
        }
    }
    return true;
}

wxString CPVLoopDetection::FitStatus() const
{
    struct Constant
    {
        wxString name;
        RelaxationFault RelaxationConstants::*fault;
    };
    const Constant constants[] = {
        {_("Tau Weiss"), &RelaxationConstants::weiss_fault},
        {_("Tau Logistic"), &RelaxationConstants::logistic_fault},
        {_("Tau Glantz"), &RelaxationConstants::glantz_fault},
    };
    const int loops = static_cast<int>(m_cycle_fits.size());
    wxString text;
    const auto add = [&text, loops](const wxString& name, int count, const wxString& reason) {
        if (count == 0)
            return;
        if (!text.empty())
            text += wxT("; ");
        text += wxString::Format(_("%s empty in %d of %d loops: %s"), name, count, loops, reason);
    };
    if (m_gap_loops > 0)
        text = wxString::Format(_("Every value empty in %d of %d loops: a gap in the recording"), m_gap_loops, loops);
    add(_("Every value"), m_flat_loops, _("a channel pinned at one value (flat) over half the loop or more"));
    add(_("EF and plPwr"), m_no_edv_loops, _("an end-diastolic volume of 0"));
    add(_("Volumes, SV, CO, EF, maxPwr, plPwr and EA"), m_reversed_loops,
        _("the volume rises while the pressure is high (the loop turns the wrong way round: a volume channel of "
          "reversed sign)"));
    add(_("EA"), m_no_ejection_loops,
        _("no ejection (the volume falls by no more than its noise and its drift from end-diastole to end-systole)"));
    for (const Constant& c : constants) {
        int few = 0, diverged = 0, outside = 0;
        for (const RelaxationConstants& f : m_cycle_fits) {
            const RelaxationFault fault = f.*(c.fault);
            few += fault == RelaxationFault::TooFewPoints;
            diverged += fault == RelaxationFault::NoConvergence;
            outside += fault == RelaxationFault::OutsideSpan;
        }
        add(c.name, few, _("too few points above the fit limit"));
        add(c.name, diverged, _("the fit does not converge"));
        add(c.name, outside, _("tau outside the fitted stretch"));
    }
    int mirsky = 0;
    for (const std::vector<double>& row : m_cycle_values)
        mirsky += row.size() > 26 && row[26] < 0.0;
    add(_("Tau Mirsky"), mirsky, _("the pressure does not fall to half of ESP"));
    return text;
}

wxString CPVLoopDetection::FlatText() const
{
    if (m_flat == Flat::Pressure)
        return _("No loop: the pressure channel is flat (pinned at one value) between the cursors");
    if (m_flat == Flat::Volume)
        return _("No loop: the volume channel is flat (pinned at one value) between the cursors");
    return wxString();
}
