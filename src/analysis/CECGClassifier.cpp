#include "analysis/CECGClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "analysis/ECGSettings.h"
#include "common/NumberText.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/Median.h"
#include "dsp/SampleGaps.h"

namespace
{
double EcgParam(const std::vector<double>& params, int index)
{
    if (index < 0 || index >= static_cast<int>(params.size()))
        return 0.0;
    const double value = params[static_cast<size_t>(index)];
    return std::isfinite(value) ? value : 0.0;
}

bool WithinLimits(double value, double low, double high)
{
    return value > low && value <= high;
}
} // namespace

ECGThresholds ECGDetectionThresholds(const std::deque<float>& lead, float rate, double sensitivity,
                                     std::deque<float>* derivative_out, double least_rate)
{
    // A gap in the lead holds its last value, as the R-wave search reads it.
    std::deque<float> held;
    if (samplegaps::HasGap(lead)) {
        held = lead;
        samplegaps::HoldOverGaps(held);
    }
    const std::deque<float>& channel_data = held.empty() ? lead : held;
    ECGThresholds t;
    const double divisor = std::isfinite(sensitivity) ? std::clamp(sensitivity, 2.0, 100.0) : 2.0;
    const size_t n = std::min(channel_data.size(), static_cast<size_t>(std::numeric_limits<unsigned>::max()));
    std::deque<float> derivative(n, 0.0f);
    CTvxDerivative kernel;
    // The thresholds follow the QRS's slopes, not a pacing spike's far steeper edges nor the
    // slope of a wandering baseline: they come from the lead without its spikes and its slow
    // baseline, as the R-wave search reads it, while the derivative shown is the lead's own.
    if (derivative_out) {
        kernel.CalcDerivative(channel_data, derivative, rate, 3, static_cast<unsigned>(n), 0);
        *derivative_out = std::move(derivative);
        derivative.assign(n, 0.0f);
    }
    CTvxDerivative clean;
    const std::deque<float> smooth =
        CAutoMarkCalculation::ECGWithoutWander(CAutoMarkCalculation::ECGWithoutSpikes(channel_data, rate), rate);
    clean.CalcDerivative(smooth, derivative, rate, 3, static_cast<unsigned>(n), 0);
    t.m_derivative_max = clean.Max();
    t.m_derivative_min = clean.Min();
    // The slopes are those of the QRS complexes, not of the one jump of an electrode that pops
    // or of an amplifier driven to its limit and back, whose edges are far steeper than any
    // QRS. Each stretch of the slowest heart's R-R holds a QRS; the extremes are the largest of
    // the stretches' extremes that lie with the others (within three standard deviations of
    // their spread, read as their median absolute deviation, of their median), which on a
    // recording without a jump is its own extreme. A recording of fewer than three such
    // stretches keeps its own extremes. A stretch is the R-R of the slowest heart the analysis
    // reads, the slowest of the presets' species (25 bpm): a heart slower than the settings'
    // least rate still has a QRS in each (stretches of a rat's least rate, 100 bpm, left every
    // other one without a QRS at 50 bpm, and the thresholds were the noise's: the noise was read
    // as beats at 180 to 240 bpm, or as noise alone, where the beats are to be found and refused
    // for their R-R with that reason). A recording too short for three of those (a few seconds of
    // a rodent's heart) is read over the R-R of the settings' least rate, below which a beat is
    // refused anyway: with fewer than three stretches it kept its own extremes, and the one jump
    // or clip in it had set the thresholds above every QRS.
    const auto stretches_at = [&](double bpm) {
        const double stretch = 60.0 / bpm * static_cast<double>(rate);
        return std::isfinite(stretch) && stretch >= 1.0 ? static_cast<size_t>(static_cast<double>(n) / stretch)
                                                        : size_t{0};
    };
    size_t stretches = stretches_at(ECGSlowestHeartRate());
    if (stretches < 3)
        stretches = stretches_at(std::max(ECGSlowestHeartRate(), std::isfinite(least_rate) ? least_rate : 0.0));
    if (stretches >= 3) {
        std::vector<double> highs;
        std::vector<double> lows;
        for (size_t k = 0; k < stretches; ++k) {
            double high = 0.0;
            double low = 0.0;
            for (size_t i = k * n / stretches; i < (k + 1) * n / stretches; ++i) {
                const double d = derivative[i];
                high = std::max(high, d);
                low = std::min(low, d);
            }
            highs.push_back(high);
            lows.push_back(-low);
        }
        const auto typical_largest = [](const std::vector<double>& extremes) {
            std::vector<double> values = extremes;
            const double median = robust::Median(values);
            const double bound = median + 3.0 * robust::MedianAbsoluteDeviation(values) / 0.6745;
            double largest = 0.0;
            for (const double v : extremes)
                if (v <= bound)
                    largest = std::max(largest, v);
            return largest;
        };
        t.m_derivative_max = typical_largest(highs);
        t.m_derivative_min = -typical_largest(lows);
    }
    t.m_upper = static_cast<float>(t.m_derivative_max / divisor);
    t.m_lower = static_cast<float>(t.m_derivative_min / divisor);
    return t;
}

ECGSelection ECGSelectionBetween(const std::vector<float>& cursors, int count)
{
    const auto to_index = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f)) : -1;
    };
    ECGSelection s;
    s.m_start = cursors.size() > 0 ? to_index(cursors[0]) : 0;
    s.m_end = cursors.size() > 1 ? to_index(cursors[1]) : count;
    if (s.m_end < s.m_start)
        std::swap(s.m_start, s.m_end);
    if (s.m_start < 0)
        s.m_start = 0;
    if (s.m_end < s.m_start)
        s.m_end = count;
    return s;
}

std::vector<int> ECGDisplayRWaves(const std::deque<float>& shown, int count, float upper, float lower, int start,
                                  int end, double max_rate, double rate)
{
    std::vector<int> peaks;
    // A maximum rate of 0 finds no beat: its spacing would be infinite.
    if (!(max_rate > 0.0) || !(rate > 0.0))
        return peaks;
    const double spacing = std::min(static_cast<double>(CAutoMarkCalculation::ECGLeastRSpacing(rate, max_rate)),
                                    static_cast<double>(count) + 1.0);
    // The marks are the R waves the analysis finds: on the lead without its pacing spikes, each
    // then at the lead's own extreme next to it.
    std::deque<float> held;
    if (samplegaps::HasGap(shown)) {
        // A gap holds its last value: at its first NaN the search went no further and never
        // returned.
        held = shown;
        samplegaps::HoldOverGaps(held);
    }
    const std::deque<float>& lead = held.empty() ? shown : held;
    const std::deque<float> data = CAutoMarkCalculation::ECGWithoutSpikes(lead, rate);
    const bool negative = CAutoMarkCalculation::ECGQRSIsNegative(data, start, end, rate);
    const std::deque<float> level_free = CAutoMarkCalculation::ECGWithoutWander(data, rate);
    CAutoMarkCalculation marking;
    marking.FindMaxVctrIndicesFromDerivative(level_free, peaks, upper, lower, start, std::min(end, count),
                                             static_cast<int>(spacing), nullptr, static_cast<float>(rate), negative,
                                             &data);
    CAutoMarkCalculation::ECGPeaksToLeadExtremes(lead, rate, negative, peaks, &data, &level_free);
    return peaks;
}

void CECGClassifier::SetBeats(std::vector<CECGClassifierData> records)
{
    m_classifier_data = std::move(records);
    for (auto& record : m_classifier_data)
        record.m_state = 0;
    m_group_starts.assign(1, 0);
}

void CECGClassifier::Clear()
{
    SetBeats({});
    m_cycles_edited = false;
}

int CECGClassifier::BeatCount() const
{
    return std::max(0, static_cast<int>(m_classifier_data.size()) - 2);
}

std::pair<int, int> CECGClassifier::GroupRange(int g) const
{
    if (g < 0 || g >= GroupCount())
        return {0, 0};
    const int n = BeatCount();
    const int first = std::clamp(m_group_starts[static_cast<size_t>(g)], 0, n);
    const int last = std::clamp(m_group_starts[static_cast<size_t>(g) + 1], first, n);
    return {first, last};
}

bool CECGClassifier::IsAccepted(int beat) const
{
    return beat >= 0 && beat < BeatCount() && m_classifier_data[static_cast<size_t>(beat)].m_state > 0;
}

void CECGClassifier::Classify(const std::vector<double>& params, const BlockRate& rate)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double min_rate = EcgParam(params, PARAM_MIN_RATE);
    const double max_rate = EcgParam(params, PARAM_MAX_RATE);
    // Rates in beats per minute become R-R limits in seconds, kept in single precision.
    const double rr_low = max_rate > 0.0 ? static_cast<float>(60.0 / max_rate) : infinity;
    const double rr_high = min_rate > 0.0 ? static_cast<float>(60.0 / min_rate) : infinity;
    const double amp_low = EcgParam(params, PARAM_R_AMPLITUDE_LOW);
    const double amp_high = EcgParam(params, PARAM_R_AMPLITUDE_HIGH);
    const double act_low = EcgParam(params, PARAM_ACTIVITY_LOW);
    const double act_high = EcgParam(params, PARAM_ACTIVITY_HIGH);
    const double noise_low = EcgParam(params, PARAM_NOISE_LOW);
    const double noise_high = EcgParam(params, PARAM_NOISE_HIGH);
    const double min_low = EcgParam(params, PARAM_MINIMUM_LOW);
    const double min_high = EcgParam(params, PARAM_MINIMUM_HIGH);

    const int n = BeatCount();
    for (int k = 0; k < n; ++k)
    {
        CECGClassifierData& beat = m_classifier_data[static_cast<size_t>(k)];
        if (m_cycles_edited && beat.m_state != 0 && beat.m_state != 1)
            continue;
        // A beat without an R-R (its interval spans a stretch the amplifier held at its limit) is
        // judged on its other measures. An R-R is read between two R waves each placed within a
        // spike's width, which the noise moves them over: a heart beating at the highest rate has
        // R-Rs up to that much shorter than its R-R (at exactly 200 bpm, 300 ms, a human heart
        // read 296 to 304 ms and lost every beat under 300 ms). It is beyond the rate only when
        // shorter than that.
        double slack = 0.0;
        if (const double block_rate = rate ? rate(beat.m_block_number) : 0.0;
            std::isfinite(rr_low) && block_rate > 0.0 && std::isfinite(block_rate))
            slack = static_cast<double>(CAutoMarkCalculation::ECGSpikeWidth(block_rate)) / block_rate;
        const bool ok = WithinLimits(beat.m_r_amplitude, amp_low, amp_high) &&
                        (std::isnan(beat.m_rr_interval) ||
                         WithinLimits(beat.m_rr_interval, rr_low - slack, rr_high)) &&
                        WithinLimits(beat.m_activity, act_low, act_high) &&
                        WithinLimits(beat.m_noise, noise_low, noise_high) &&
                        WithinLimits(beat.m_minimum, min_low, min_high);
        beat.m_state = ok ? 1 : 0;
    }
}

void CECGClassifier::SortIntoGroups(const std::vector<double>& params, int range_start,
                                    const BlockRate& rate)
{
    m_group_starts.assign(1, 0);
    const int n = BeatCount();
    if (n < 1)
        return;

    const double amount = EcgParam(params, PARAM_AVERAGE_AMOUNT);
    const bool seconds = amount < 0.0;
    // Groups hold at least one beat, and time groups at least one sample.
    const double clamped = std::min(std::fabs(amount), 1.0e6);
    const int beats_per_group = std::max(1, static_cast<int>(clamped));
    auto step_of = [&](int block) {
        const double block_rate = rate ? rate(block) : 0.0;
        const double samples = std::isfinite(block_rate) && block_rate > 0.0 ? block_rate * clamped : 0.0;
        return std::max(1, static_cast<int>(std::min(samples, 1.0e9)));
    };

    int in_group = 0;
    int group_block = -1;
    int step = 0;
    long long boundary = 0;
    bool first_group = true;
    auto close_group_before = [&](int end) {
        m_group_starts.push_back(end);
        in_group = 0;
    };

    for (int k = 0; k < n; ++k)
    {
        const CECGClassifierData& beat = m_classifier_data[static_cast<size_t>(k)];
        if (beat.m_state <= 0)
            continue;
        // A beat of another block closes the open group before it and starts the next one.
        if (in_group > 0 && beat.m_block_number != group_block)
            close_group_before(k);
        if (in_group == 0)
        {
            const bool new_block = first_group || beat.m_block_number != group_block;
            group_block = beat.m_block_number;
            if (seconds)
            {
                if (new_block)
                {
                    step = step_of(group_block);
                    boundary = first_group ? static_cast<long long>(range_start) + step : beat.m_r_index;
                }
                boundary = std::max<long long>(boundary, static_cast<long long>(beat.m_r_index) + step);
            }
            first_group = false;
        }
        ++in_group;
        if (seconds)
        {
            if (beat.m_r_index >= boundary)
            {
                boundary += step;
                close_group_before(k + 1);
            }
        }
        else if (in_group >= beats_per_group)
        {
            close_group_before(k + 1);
        }
    }
}

wxString CECGClassifier::NoGroupText(const std::vector<double>& params) const
{
    const double amp_low = EcgParam(params, PARAM_R_AMPLITUDE_LOW);
    const double amp_high = EcgParam(params, PARAM_R_AMPLITUDE_HIGH);
    const int n = BeatCount();
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (int k = 0; k < n; ++k) {
        const double a = m_classifier_data[static_cast<size_t>(k)].m_r_amplitude;
        if (WithinLimits(a, amp_low, amp_high))
            return RateText(params);
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    if (n < 1 || !std::isfinite(lowest) || !std::isfinite(highest))
        return _("No complete group of beats found");
    return wxString::Format(_("No complete group of beats found: the R amplitudes of all %d beats (%s to %s) lie "
                              "outside the limits of %s to %s; is the lead recorded in another unit than the "
                              "limits are set in?"),
                            n, wxString::FromUTF8(numtext::FormatG(lowest)), wxString::FromUTF8(numtext::FormatG(highest)),
                            wxString::FromUTF8(numtext::FormatG(amp_low)), wxString::FromUTF8(numtext::FormatG(amp_high)));
}

wxString CECGClassifier::RateText(const std::vector<double>& params) const
{
    // Beats rejected for an R-R shorter than the highest rate allows, or longer than the lowest
    // rate allows, in most of the beats: a heart beating faster or slower than the preset's
    // species does, or a setting too low or too high for it.
    const double max_rate = EcgParam(params, PARAM_MAX_RATE);
    const double min_rate = EcgParam(params, PARAM_MIN_RATE);
    const int n = BeatCount();
    struct Beyond
    {
        int count = 0;
        double shortest = std::numeric_limits<double>::infinity();
        double longest = 0.0;
    };
    Beyond fast, slow;
    for (int k = 0; k < n; ++k) {
        const CECGClassifierData& beat = m_classifier_data[static_cast<size_t>(k)];
        if (beat.m_state > 0)
            continue;
        Beyond* beyond = max_rate > 0.0 && beat.m_rr_interval < 60.0 / max_rate   ? &fast
                         : min_rate > 0.0 && beat.m_rr_interval > 60.0 / min_rate ? &slow
                                                                                   : nullptr;
        if (!beyond)
            continue;
        ++beyond->count;
        beyond->shortest = std::min(beyond->shortest, beat.m_rr_interval);
        beyond->longest = std::max(beyond->longest, beat.m_rr_interval);
    }
    const auto ms = [](double s) { return wxString::FromUTF8(numtext::FormatG(s * 1000.0)); };
    const auto bpm = [](double r) { return wxString::FromUTF8(numtext::FormatG(r)); };
    if (n >= 1 && 2 * fast.count > n)
        return wxString::Format(_("No complete group of beats found: the R-R of %d of %d beats (%s to %s ms) is "
                                  "shorter than the Maximum rate of %s bpm allows; does the heart beat faster than "
                                  "the preset's species?"),
                                fast.count, n, ms(fast.shortest), ms(fast.longest), bpm(max_rate));
    if (n >= 1 && 2 * slow.count > n)
        return wxString::Format(_("No complete group of beats found: the R-R of %d of %d beats (%s to %s ms) is "
                                  "longer than the Minimum rate of %s bpm allows; does the heart beat slower than "
                                  "the preset's species?"),
                                slow.count, n, ms(slow.shortest), ms(slow.longest), bpm(min_rate));
    return _("No complete group of beats found");
}

wxString CECGClassifier::OutlierText() const
{
    wxString outliers = _("Outliers \n\n");
    wxString marked_ok = _("\n\nCycles Marked OK.\n\n");
    for (int g = 0; g < GroupCount(); ++g)
    {
        const auto [first, last] = GroupRange(g);
        for (int k = first; k < last; ++k)
        {
            const int state = m_classifier_data[static_cast<size_t>(k)].m_state;
            if (state < 0)
                outliers += wxString::Format(_("Group#:\t %d\tcycle#\t%d\tManual\n"), g + 1, k + 1);
            else if (state == 0)
                outliers += wxString::Format(_("Group#:\t %d\tcycle#\t%d\n"), g + 1, k + 1);
            else if (state > 1)
                marked_ok += wxString::Format(_("Group#:\t %d\tcycle#\t%d\n"), g + 1, k + 1);
        }
    }
    return outliers + marked_ok;
}

bool CECGClassifier::SetTicked(int beat, bool ticked)
{
    if (beat < 0 || beat >= BeatCount())
        return false;
    int& state = m_classifier_data[static_cast<size_t>(beat)].m_state;
    const int before = state;
    if (!ticked)
    {
        if (state == 2)
            state = 0;
        else if (state != 0)
        {
            state = -2;
            m_cycles_edited = true;
        }
    }
    else if (state != 1)
    {
        state = 2;
        m_cycles_edited = true;
    }
    return state != before;
}
