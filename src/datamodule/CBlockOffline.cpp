// Offline analyses over one block: the block finds the channel series an analysis module asks
// for and runs the cycle-detection and parameter algorithms on them.
#include "common/Progress.h"
#include "common/SharedConstants.h"
#include "datamodule/CBlock.h"
#include "datamodule/OfflineTime.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CERGClassifierData.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/SampleGaps.h"
#include "model/CDoseResponseData.h"
#include "model/COfflineCalcData.h"
#include "model/MarkTextIndex.h"
#include "model/MarkValues.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include <wx/intl.h>

namespace {

constexpr int CODE_NO_AP_CHANNEL = 40;
// Entries of a blood-pressure row and of the settings read by the document analysis.
constexpr size_t BP_ROW_SIZE = 115;
constexpr size_t BP_BAROMETRIC_ENTRY = 112;
constexpr size_t BP_TEMPERATURE_ENTRY = 113;
constexpr size_t BP_DOCUMENT_PARAM_COUNT = 36;
// The dose-response settings up to the number of concentration labels.
constexpr size_t DR_PARAM_COUNT = 13;

const std::deque<float>* Series(const CBlock& block, int id)
{
    if (id < 0 || id > 255)
        return nullptr;
    float speed = 0.0f;
    const std::deque<float>* x = block.GetConstDataVector(id, speed);
    return x && !x->empty() ? x : nullptr;
}

// The smoothed derivative of the first n samples of `in`, zero-filled to `size` values.
std::deque<float> Derivative(const std::deque<float>& in, size_t n, size_t size, float rate, long pad,
                             CTvxDerivative& math)
{
    std::deque<float> out(std::max(size, n), 0.0f);
    math.CalcDerivative(in, out, rate, pad, static_cast<unsigned>(n), 0);
    return out;
}

// The number after `label` plus one character, up to `end_label` (or the end of the text);
// false when the label does not occur.
bool ReadLabelledNumber(const wxString& text, const wxString& label, const wxString& end_label, double& value)
{
    if (text.Find(label) == wxNOT_FOUND)
        return false;
    value = ParseMarkValue(text, label, end_label);
    return true;
}

// Puts the gaps of `lead` back into the beat windows from `first_wave` on (beat k's window is
// wave first_wave + k, record first_record + k, cut from `held`: the lead with its gaps holding
// their last value). Each window begins the Maximum P-R and the stretch before it (entries 7
// and 6 of `params`, ms) before its R, as the search cuts it.
void ShowGapsInECGWindows(const std::deque<float>& lead, const std::deque<float>& held,
                          const std::vector<CECGClassifierData>& cycles, size_t first_record,
                          std::vector<std::deque<float>>& waves, size_t first_wave, const std::vector<double>& params,
                          float rate)
{
    if (params.size() <= 7 || !(rate > 0.0f))
        return;
    const samplegaps::Stretches gaps = samplegaps::GapsOf(lead);
    const double r0 = params[6] * rate / 1000.0 + params[7] * rate / 1000.0;
    if (!std::isfinite(r0) || r0 < 0.0)
        return;
    const long size = static_cast<long>(lead.size());
    for (size_t w = first_wave; w < waves.size(); ++w) {
        std::deque<float>& window = waves[w];
        const size_t record = first_record + (w - first_wave);
        if (window.empty() || record >= cycles.size())
            continue;
        const long start = static_cast<long>(cycles[record].m_r_index) - static_cast<long>(r0);
        const long end = start + static_cast<long>(window.size());
        if (start < 0 || end > size || !samplegaps::Overlaps(gaps, start, end))
            continue;
        // Only a window that is the held lead there (as the search cut it) takes the gap.
        bool copy = true;
        for (size_t i = 0; i < window.size() && copy; ++i)
            copy = window[i] == held[static_cast<size_t>(start) + i];
        if (!copy)
            continue;
        for (size_t i = 0; i < window.size(); ++i)
            if (!std::isfinite(lead[static_cast<size_t>(start) + i]))
                window[i] = lead[static_cast<size_t>(start) + i];
    }
}

} // namespace

int CBlock::FindECG_R_Location(int channel, std::vector<CECGClassifierData>& cycles,
                               std::vector<std::deque<float>>& waves, long first, long last,
                               std::vector<double>& params, wxDateTime& file_start, CProgress* progress)
{
    const std::deque<float>* x = Series(*this, channel);
    if (!x)
        return 0;
    const bool whole_file = !params.empty() && params[0] == 2.0;
    const double offset = whole_file ? OffsetSeconds(file_start, GetBlockStartTime()) : 0.0;
    CAutoMarkCalculation calc;
    // A gap in the lead holds its last value: at its first NaN the R-wave search went no further
    // and never returned. The beats' windows then show the gap again (the samples have no value),
    // so that no average takes the held value for the heart's.
    if (samplegaps::HasGap(*x)) {
        std::deque<float> held = *x;
        samplegaps::HoldOverGaps(held);
        const size_t before = waves.size();
        const size_t records = cycles.size();
        const int found = calc.FindECG_R_Location(held, cycles, waves, GetSpeed(), first, last, params, offset,
                                                  m_blk_index, progress);
        ShowGapsInECGWindows(*x, held, cycles, records, waves, before, params, GetSpeed());
        return found;
    }
    return calc.FindECG_R_Location(*x, cycles, waves, GetSpeed(), first, last, params, offset, m_blk_index,
                                   progress);
}

int CBlock::FindSpike_Location(int channel, std::vector<int>& spikes, std::vector<CSpikeClassifierData>& records,
                               std::vector<std::deque<float>>& waves, long first, long last,
                               std::vector<double>& params, CProgress* progress)
{
    const std::deque<float>* x = Series(*this, channel);
    if (!x)
        return 0;
    CAutoMarkCalculation calc;
    return calc.FindSpike_Location(*x, spikes, records, waves, GetSpeed(), first, last, params, progress);
}

int CBlock::CalculateMetabolicOutput(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                     std::vector<wxString>& texts, int mode, CProgress* progress, double litres,
                                     GasReading* gas)
{
    int id[5] = {0, 0, 0, 0, 0};
    for (size_t k = 0; k < 5 && k < settings.m_channels.size(); ++k)
        id[k] = settings.m_channels[k];
    const std::deque<float>* o2 = Series(*this, id[0]);
    const std::deque<float>* co2 = Series(*this, id[1]);
    const std::deque<float>* volume = Series(*this, id[2]);
    if (!o2 || !co2 || !volume)
        return 0;
    const std::deque<float> none;
    const std::deque<float>* heart_rate = Series(*this, id[3]);
    const std::deque<float>* power = Series(*this, id[4]);
    CAutoMarkCalculation calc;
    return calc.CalculateMetabolicOutput(settings, *o2, *co2, *volume, heart_rate ? *heart_rate : none,
                                         power ? *power : none, rows, texts, GetSpeed(), mode, progress, &m_marks,
                                         litres, gas);
}

int CBlock::CalculateMetabolicOutput(int ch1, int ch2, int ch3, int ch4, int ch5,
                                     std::vector<std::vector<double>>& rows, std::vector<wxString>& texts,
                                     float fio2, float fico2, float weight, float duration, int mode,
                                     CProgress* progress, int analyser_flow)
{
    const std::deque<float>* o2 = Series(*this, ch1);
    const std::deque<float>* co2 = Series(*this, ch2);
    const std::deque<float>* volume = Series(*this, ch3);
    if (!o2 || !co2 || !volume)
        return 0;
    const std::deque<float> none;
    const std::deque<float>* heart_rate = Series(*this, ch4);
    const std::deque<float>* power = Series(*this, ch5);
    CAutoMarkCalculation calc;
    return calc.CalculateMetabolicOutput(*o2, *co2, *volume, heart_rate ? *heart_rate : none, power ? *power : none,
                                         rows, texts, GetSpeed(), fio2, fico2, weight, duration, mode, progress,
                                         &m_marks, analyser_flow);
}

int CBlock::CalculateAPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                          std::vector<wxString>& texts, CProgress* /*progress*/,
                                          wxDateTime& file_start)
{
    const std::deque<float>* series = settings.m_channels.empty() ? nullptr : Series(*this, settings.m_channels[0]);
    if (!series)
        return CODE_NO_AP_CHANNEL;
    const std::deque<float>& x = *series;
    const std::vector<double>& p = settings.m_params;
    const float rate = GetSpeed();
    const size_t n = x.size();
    CTvxDerivative math;
    const std::deque<float> d = Derivative(x, n, n, rate, 3, math);
    // A missing or zero divisor gives thresholds no detector crosses: no cycles.
    if (p.size() < 2 || !(p[1] != 0.0) || !std::isfinite(p[1]))
        return 0;
    const float upper = static_cast<float>(math.Max() / p[1]);
    const float lower = static_cast<float>(math.Min() / p[1]);
    CAutoMarkCalculation calc;
    const std::vector<int> cycles = calc.FindAPCycles(x, d, upper, lower, rate, 0, static_cast<long>(n));
    const double offset = WholeSeconds(file_start, GetBlockStartTime());
    const CMarkTextIndex mark_texts(m_marks);
    for (size_t i = 0; i + 1 < cycles.size(); ++i) {
        std::vector<double> row = calc.CalculateAPParameters(settings, x, d, rate, cycles[i], cycles[i + 1]);
        if (row.size() > 1)
            row[1] += offset;
        rows.push_back(std::move(row));
        texts.push_back(mark_texts.Between(cycles[i], cycles[i + 1]));
    }
    return 0;
}

int CBlock::CalculateERGParametersDocument(COfflineCalcData& settings, std::vector<const std::deque<float>*>& series,
                                           CProgress* /*progress*/, wxDateTime& reference,
                                           std::vector<CERGClassifierData>& records)
{
    const std::deque<float>* x = settings.m_channels.empty() ? nullptr : Series(*this, settings.m_channels[0]);
    if (!x)
        return 0;
    series.push_back(x);
    CERGClassifierData record;
    record.m_time_offset = OffsetSeconds(reference, GetBlockStartTime());
    record.m_block_index = m_blk_index;
    const unsigned word = m_acq_settings.m_sweep_group;
    record.m_group = static_cast<int>(word >> 16);
    record.m_group_index = static_cast<int>(word & 0xFFFFu);
    record.m_included = true;
    for (const CMark& mark : m_marks)
        record.m_mark_text << mark.GetText() << wxT("; ");
    reference = GetBlockStartTime();
    records.push_back(record);
    return 0;
}

int CBlock::FindDoseResponseSelections(std::vector<CDoseResponseData>& records, COfflineCalcData& settings,
                                       CProgress* progress)
{
    const std::vector<double>& p = settings.m_params;
    const std::vector<wxString>& S = settings.m_texts;
    if (p.size() < DR_PARAM_COUNT || S.size() < 3)
        return 0;
    const double r = GetSpeed();
    if (!(r > 0.0))
        return 0;
    const auto samples = [r](double seconds) { return SecondsToSamples(seconds, r); };
    const int labels = static_cast<int>(S.size()) - 3;
    const int K = static_cast<int>(std::clamp(TruncateToLong(p[12]), 0L, 1000000L));

    // One record is reused for every selection of the block: a value a selection does not set
    // keeps what the selection before it set.
    CDoseResponseData record;
    record.m_concentration = 0.0;
    record.m_compound_name = S[0];
    record.m_compound_units = S[1];
    record.m_sample_rate = r;
    if (p[1] != 0.0)
        return 0;

    const auto concentration_of = [&](const wxString& label) {
        for (int k = 0; k < K && k < labels; ++k)
            if (label == S[static_cast<size_t>(3 + k)] && static_cast<size_t>(13 + k) < p.size())
                record.m_concentration = p[static_cast<size_t>(13 + k)];
    };

    wxString found;
    int mark_channel = -1;
    long m = FindMark(samples(p[2]), S[2], found, mark_channel, false);
    while (m >= 0) {
        const long sel = std::max(0L, static_cast<long>(SecondsToSamples(p[2], r, m)));
        if (p[0] == 0.0)
            concentration_of(found);
        ReportLabel(progress, _("Analyzing selection corresponding to:") + S[2]);
        record.m_mark_texts.assign(1, found);
        record.m_mark_offsets.assign(1, static_cast<int>(m - sel));
        record.m_start_index = static_cast<int>(sel);
        record.m_start_time = AddSeconds(GetBlockStartTime(), static_cast<double>(sel) / r);

        for (size_t j = 0; j < settings.m_channels.size(); ++j) {
            const int c = settings.m_channels[j];
            const std::deque<float>* series = Series(*this, c);
            if (!series || (mark_channel >= 0 && mark_channel != c))
                continue;
            const std::deque<float>& x = *series;
            const long len = static_cast<long>(x.size());
            if (p[0] == 1.0 && static_cast<int>(j) < labels - (K + 3)) {
                const size_t own = static_cast<size_t>(3 + K) + j;
                if (own < S.size())
                    concentration_of(S[own]);
            }
            // A selection or window that starts past the channel's end has nothing to measure:
            // the channel gives no record for this selection.
            const auto window = [&](double from_s, double to_s, long& a, long& b) {
                a = std::max(0L, sel + samples(from_s));
                b = std::min(len, sel + samples(to_s));
                return a < len;
            };
            long ba = 0, bb = 0, ra = 0, rb = 0;
            if (sel >= len || !window(p[7], p[8], ba, bb) || !window(p[10], p[11], ra, rb))
                continue;
            const long end = std::min(len, sel + samples(p[4]));

            // A window over a gap of the recording (a sample without a value) has no extremes or
            // mean: the selection's baseline and response are then NaN, whichever sample it is.
            const auto extremes = [&x](long a, long b, double& hi, double& lo, double& sum) {
                hi = lo = x[static_cast<size_t>(a)];
                sum = 0.0;
                for (long i = a; i < b; ++i) {
                    const double v = x[static_cast<size_t>(i)];
                    if (!std::isfinite(v)) {
                        hi = lo = sum = std::numeric_limits<double>::quiet_NaN();
                        return;
                    }
                    hi = std::max(hi, v);
                    lo = std::min(lo, v);
                    sum += v;
                }
            };
            double hi = 0.0, lo = 0.0, sum = 0.0;
            extremes(ba, bb, hi, lo, sum);
            double baseline = 0.0;
            switch (static_cast<int>(p[6])) {
            case 1: baseline = hi; break;
            case 2: baseline = lo; break;
            case 3: baseline = hi - lo; break;
            case 4: baseline = bb > ba ? sum / static_cast<double>(bb - ba) : 0.0; break;
            default: baseline = 0.0; break;
            }
            extremes(ra, rb, hi, lo, sum);
            double response = 0.0;
            switch (static_cast<int>(p[9])) {
            case 0: response = hi - baseline; break;
            case 1: response = lo - baseline; break;
            case 2: response = hi - lo; break;
            case 3: {
                const long length = samples(p[11]) - samples(p[10]);
                response = (length > 0 ? sum / static_cast<double>(length) : 0.0) - baseline;
                break;
            }
            case 4: response = baseline != 0.0 ? (hi - lo) * 100.0 / baseline : INVALID_VALUE; break;
            default: break;
            }
            record.m_baseline = baseline;
            record.m_response = response;
            record.m_data.clear();
            record.m_max = record.m_min = x[static_cast<size_t>(sel)] - baseline;
            for (long i = sel; i < end; ++i) {
                const double v = x[static_cast<size_t>(i)] - baseline;
                record.m_data.push_back(v);
                record.m_max = std::max(record.m_max, v);
                record.m_min = std::min(record.m_min, v);
            }
            records.push_back(record);
        }
        m = FindMark(m, S[2], found, mark_channel, false);
    }
    return 0;
}

int CBlock::CalculateBPParametersDocument(COfflineCalcData& settings, std::vector<std::vector<double>>& rows,
                                          std::vector<wxString>& row_texts, CProgress* progress,
                                          wxDateTime& file_start, int* no_pulse_windows, int* plateau_beats)
{
    const std::vector<double>& p = settings.m_params;
    const std::vector<int32_t>& ids = settings.m_channels;
    if (ids.empty() || p.size() < BP_DOCUMENT_PARAM_COUNT)
        return 0;
    const std::deque<float>* p1 = Series(*this, ids[0]);
    if (!p1)
        return 0;
    const float rate = GetSpeed();
    const double r = rate;
    if (!(r > 0.0))
        return 0;
    const long N = std::min<long>(GetNumPoints(), static_cast<long>(p1->size()));
    if (N <= 0)
        return 0;
    const double offset = WholeSeconds(file_start, GetBlockStartTime());

    // Pressures and their derivatives; an absent pressure keeps an empty derivative.
    std::vector<const std::deque<float>*> pressures(4, nullptr);
    std::vector<std::deque<float>> derivatives(4);
    CTvxDerivative first_math;
    pressures[0] = p1;
    derivatives[0] = Derivative(*p1, static_cast<size_t>(N), static_cast<size_t>(N), rate, 3, first_math);
    for (size_t k = 1; k < 4 && k < ids.size(); ++k) {
        pressures[k] = Series(*this, ids[k]);
        if (pressures[k]) {
            CTvxDerivative math;
            const size_t count = std::min(static_cast<size_t>(N), pressures[k]->size());
            derivatives[k] = Derivative(*pressures[k], count, static_cast<size_t>(N), rate, 3, math);
        }
    }
    const std::deque<float>* ecg = p[33] > 0.0 && ids.size() >= 5 ? Series(*this, ids[4]) : nullptr;
    CTvxDerivative math2, math3, math4;
    const std::deque<float> s2 = Derivative(derivatives[0], static_cast<size_t>(N), static_cast<size_t>(N), rate, 6, math2);
    const std::deque<float> s3 = Derivative(s2, static_cast<size_t>(N), static_cast<size_t>(N), rate, 9, math3);
    const std::deque<float> s4 = Derivative(s3, static_cast<size_t>(N), static_cast<size_t>(N), rate, 12, math4);

    // A divisor of 0 gives no usable thresholds: the selections find no cycles.
    const double divisor = p[34];
    const bool detect = divisor != 0.0 && std::isfinite(divisor);
    long a = SecondsToSamples(p[29], r);
    long b = SecondsToSamples(p[29] + p[30], r);
    long step = p[31] == 0.0 ? N : SecondsToSamples(p[32], r);
    // A step below one sample would never move on: only the first selection is analysed.
    if (step < 1)
        step = N;
    const long length = SecondsToSamples(p[30], r);
    // Selections that would start before the block start are passed over.
    if (a < 0) {
        const long skip = (-a + step - 1) / step;
        a += skip * step;
        b = length + a;
    }

    // The search for a window's cycle boundaries reads its samples, the three seconds before it
    // (so that a window opening on an upstroke or a dicrotic wave starts at its first foot) and
    // what follows up to one window (at least ten seconds) beyond: the first boundary after the
    // window closes its last cycle for the values that need the next cycle (its end-diastole),
    // and a cycle longer than that is no cycle of a pressure wave. So each window costs its own
    // length, whatever the block's.
    const long beyond_window = std::max(length, SecondsToSamples(10.0, r));
    const CMarkTextIndex mark_texts(m_marks);
    CAutoMarkCalculation calc;
    const std::bitset<128> no_value = CAutoMarkCalculation::BPNoValueEntries();
    int selection = 0;
    // A window may end at the data's last sample.
    while (a < N && b <= N) {
        std::vector<int> minima;
        std::vector<std::pair<long, long>> plateaus;
        if (detect && a >= 0 && b > a) {
            const int last = static_cast<int>(std::min(N, b + beyond_window));
            // Beats judged by their slope (dP/dt) or, without the derivative, by their rise in
            // pressure; any value but 0 means the derivative, as the module's settings read it.
            minima = calc.FindPressureBeatsFrom(*p1, a, last, std::fabs(divisor), r, p[35] == 0.0, &plateaus);
            if (minima.empty() && no_pulse_windows)
                ++*no_pulse_windows;
        }
        long after = b;
        const auto beyond = std::find_if(minima.begin(), minima.end(), [b](int m) { return m >= b; });
        if (beyond != minima.end()) {
            after = *beyond;
            minima.erase(beyond, minima.end());
        }
        const int cycles = std::max(0, static_cast<int>(minima.size()) - 1);
        ++selection;
        ReportLabel(progress, wxString::Format(_(": Sel#: %d  #cycles= %d"), selection, cycles));
        ReportYield(progress);

        // A cycle that holds a plateau of the pressure (a flush, a saturated transducer, a zeroing)
        // has no values of a heart: it is left out of its window's row, its time too, and a window
        // of such cycles alone has no row.
        int held = 0;
        for (int k = 0; k < cycles; ++k)
            held += CAutoMarkCalculation::HoldsPlateau(plateaus, minima[static_cast<size_t>(k)],
                                                       minima[static_cast<size_t>(k) + 1]);
        if (plateau_beats)
            *plateau_beats += held;
        if (cycles > held) {
            // Each entry is the mean of the cycles that have it: an empty one (a fill time that a
            // beat cut short by a premature one never reaches, NaN; a relaxation constant that
            // could not be fitted, -1) is no number in it. An entry no cycle has stays empty:
            // -1 for a relaxation constant, NaN for the others.
            std::vector<double> row(BP_ROW_SIZE, 0.0);
            std::vector<int> known(BP_ROW_SIZE, 0);
            int measured = 0;
            long span = 0;
            for (int k = 0; k < cycles; ++k) {
                const long begin = minima[static_cast<size_t>(k)];
                const long end = minima[static_cast<size_t>(k) + 1];
                if (CAutoMarkCalculation::HoldsPlateau(plateaus, begin, end))
                    continue;
                ++measured;
                span += end - begin;
                const long next = static_cast<size_t>(k) + 2 < minima.size() ? minima[static_cast<size_t>(k) + 2] : after;
                const std::vector<double> values =
                    calc.CalculateBPParameters(settings, pressures, derivatives, ecg, s2, s4, rate, begin, end, next);
                for (size_t e = 0; e < BP_ROW_SIZE && e < values.size(); ++e)
                    if (!std::isnan(values[e]) && !(no_value.test(e) && values[e] == -1.0)) {
                        row[e] += values[e];
                        ++known[e];
                    }
            }
            for (size_t e = 0; e < BP_ROW_SIZE; ++e)
                row[e] = known[e] > 0       ? row[e] / known[e]
                         : no_value.test(e) ? -1.0
                                            : std::numeric_limits<double>::quiet_NaN();
            // The heart rate over the cycles is beats per minute over their whole span (60 / the
            // mean cycle length), not the mean of the cycles' own rates, which the jitter of the
            // pressure minima bounding them drives up.
            if (span > 0)
                row[2] = 60.0 * r * measured / static_cast<double>(span);
            row[1] = static_cast<double>(a) / r + offset;
            const wxString text = mark_texts.Between(a, b);
            // Barometric pressure and temperature noted in the marks; without them the entries
            // keep the cycles' mean.
            ReadLabelledNumber(text, _("Baro.P.="), _("mmHg"), row[BP_BAROMETRIC_ENTRY]);
            ReadLabelledNumber(text, _("Temp.="), _("degC:"), row[BP_TEMPERATURE_ENTRY]);
            row_texts.push_back(text);
            rows.push_back(std::move(row));
        }
        a += step;
        b = length + a;
    }
    return 0;
}
