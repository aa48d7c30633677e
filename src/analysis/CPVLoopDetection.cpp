#include "analysis/CPVLoopDetection.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "analysis/ChannelUnits.h"
#include "common/ResultLabels.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CSmoothedDerivative.h"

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

    const int sensitivity = std::clamp(settings.sensitivity, kMinSensitivity, kMaxSensitivity);
    m_upper_threshold = static_cast<float>(m_dpdt_max / sensitivity);
    m_lower_threshold = static_cast<float>(m_dpdt_min / sensitivity);

    CAutoMarkCalculation calc;
    std::vector<int> starts;
    calc.FindMinIndices(m_raw_points.data(), m_raw_points.data() + 2 * static_cast<size_t>(n), starts, n,
                        m_upper_threshold, m_lower_threshold, start, stop);
    // The first boundary ends a relaxation: the pressure falls into it from the selection's start
    // by more than its noise. A selection that opens in a filling has its lowest point, with
    // noise, a few samples after its start: that is no end-diastole, and the part of a loop after
    // it no loop.
    if (starts.size() >= 2) {
        const auto P = [this](long i) { return m_pressure_values[static_cast<size_t>(i)]; };
        float before = P(starts[0]);
        for (long i = start; i < starts[0]; ++i)
            before = std::max(before, P(i));
        // The noise of the samples, about their mean over five samples (a loop's own shape
        // hardly moves that mean).
        const double noise = CAutoMarkCalculation::TraceNoise(m_pressure_values, start, starts[1], 2);
        if (!(before - P(starts[0]) > CAutoMarkCalculation::kClearOfNoise * noise))
            starts.erase(starts.begin());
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
    // EF and plPwr without an EDV, EA without a stroke volume have no value: the results sheet's
    // missing mark keeps them out of the summaries.
    for (std::vector<double>& row : m_cycle_values) {
        if (row.size() < 20)
            continue;
        if (row[12] == 0.0)
            row[15] = row[18] = -1.0;
        if (row[13] == 0.0)
            row[19] = -1.0;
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
