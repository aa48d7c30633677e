// Stored-data members of the computed channel for integrals, derivatives, filters, band power,
// heart-rate variability, autocorrelation, template match and time shift.
#include "compute/CComputedDataChannel.h"

#include "common/ErrorCodes.h"
#include "common/FunctionCatalogue.h"
#include "compute/CTvxIntegrator.h"
#include "compute/CTvxPeriodic.h"
#include "dsp/CIIRBesselFilter.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/CTvxFFT.h"
#include "dsp/CTvxFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Largest window, tap count or template taken from settings: anything above, or not a finite
// number, leaves the channel empty instead of sizing work by it.
constexpr double MAX_LENGTH = CTvxFilter::MAX_TAPS;

// A length parameter as a whole number, or -1 when it is not finite or out of range.
int LengthParam(double v)
{
    // The range is tested before the cast because converting a NaN or an oversized double to int
    // is undefined. Fractions are cut off, so 12.9 becomes 12.
    if (!std::isfinite(v) || v < 0.0 || v > MAX_LENGTH)
        return -1;
    return static_cast<int>(v);
}

// Fills the first and last `h` samples of `out` (count values, 2h < count) with copies of
// out[h] and out[last].
void PadEnds(std::deque<float>& out, int count, int h, int last)
{
    // Both values are read before the loop, so the result does not depend on whether `last` lies
    // inside the range being overwritten.
    const float head = out[static_cast<size_t>(h)];
    const float tail = out[static_cast<size_t>(last)];
    for (int i = 0; i < h; ++i) {
        out[static_cast<size_t>(i)] = head;
        out[static_cast<size_t>(count - 1 - i)] = tail;
    }
}

} // namespace

// A negative table entry counts as 0, so the sums built on this result never shrink below the
// member's own half-window.
int CComputedDataChannel::SourceEdge(const int* edges) const
{
    const int a = m_comp_settings.m_raw_ch[0];
    if (!edges || a < 0 || a >= 256)
        return 0;
    return std::max(edges[a], 0);
}

void CComputedDataChannel::SetEdge(int* edges, int e) const
{
    // Without a table, or with a channel id outside 0 … 255, the edge is simply not recorded.
    if (edges && m_ch_id >= 0 && m_ch_id < 256)
        edges[m_ch_id] = e;
}

int CComputedDataChannel::GetIntegralData(const ChannelSlots& channels, int count)
{
    CTvxIntegrator integrator(&m_comp_settings);
    // The integrator writes the series itself, and its status becomes this member's status.
    return integrator.CalculateInt(*Source(channels, 0), m_samples, count);
}

int CComputedDataChannel::GetDerivativeData(const ChannelSlots& channels, int count, int* edges)
{
    const int source_edge = SourceEdge(edges);
    // The derivative adds three unusable samples at each end to those already padded in the
    // source. With a source edge of 5, e is 8 and the series needs at least 17 samples; anything
    // shorter is emptied.
    const long e = static_cast<long>(source_edge) + 3;
    if (2 * e >= count) {
        m_samples.clear();
        return 0;
    }
    CTvxDerivative derivative;
    derivative.CalcDerivative(*Source(channels, 0), m_samples, static_cast<float>(m_comp_settings.m_param[0]), e,
                              static_cast<unsigned int>(count), source_edge);
    SetEdge(edges, static_cast<int>(e));
    return 0;
}

int CComputedDataChannel::GetFilterData(const ChannelSlots& channels, int count, int* edges)
{
    // The band edges must be in the settings before the filter is built from them. This overwrites
    // m_param[1] and m_param[2] of the channel's own settings.
    if (m_comp_settings.m_fn_type == COMP_FN_EEG)
        ApplyEegBand(m_comp_settings);
    const int taps = LengthParam(m_comp_settings.m_param[3]);
    // Half the taps plus the source's padding is lost at each end. With 101 taps and a source edge
    // of 10, h is 60, so count must be above 120 for computed samples to remain between the ends.
    const long h = static_cast<long>(taps / 2) + SourceEdge(edges);
    if (taps < 1 || 2 * h >= count) {
        m_samples.clear();
        return 0;
    }
    CTvxFilter filter(&m_comp_settings);
    filter.FilterData(*Source(channels, 0), m_samples, count);
    // Samples h … count - 1 - h were computed from unpadded source values; the rest repeat the
    // nearest of them.
    PadEnds(m_samples, count, static_cast<int>(h), count - 1 - static_cast<int>(h));
    SetEdge(edges, static_cast<int>(h));
    return 0;
}

// Feeds the samples in time order through one recursive filter, so the order matters. It neither
// pads the ends nor writes to the edge table, which is why that parameter has no name.
int CComputedDataChannel::GetNotchFilterData(const ChannelSlots& channels, int count, int*)
{
    CIIRBesselFilter notch;
    // The filter takes the notch frequency as a fraction of the sample rate: 50 at a rate of 1000
    // is passed as 0.05.
    notch.SetNotchFilter(m_comp_settings.m_param[1] / m_comp_settings.m_param[0],
                         m_comp_settings.m_param[2] > 0.0 ? 3 : 0);
    const std::deque<float>& a = *Source(channels, 0);
    for (int i = 0; i < count; ++i)
        m_samples[static_cast<size_t>(i)] = static_cast<float>(notch.ClockIn(a[static_cast<size_t>(i)]));
    return 0;
}

// Settles the window length in m_param[3], then has the FFT compute the band power from the
// channel's own settings, which this member changes on the way.
int CComputedDataChannel::GetPowerData(const ChannelSlots& channels, int count, int* edges)
{
    CCompChannelSettings& s = m_comp_settings;
    const double rate = s.m_param[0];
    // Choices 0 … 3 set windows of 0.1, 1, 10 and 100 seconds, so 100, 1000, 10000 and 100000
    // samples at a rate of 1000. Any other choice, including a value that is not finite, leaves
    // the stored m_param[3] in force.
    switch (static_cast<int>(std::isfinite(s.m_param[4]) ? s.m_param[4] : -1.0)) {
    case 0:
        s.m_param[3] = rate / 10.0;
        break;
    case 1:
        s.m_param[3] = rate;
        break;
    case 2:
        s.m_param[3] = 10.0 * rate;
        break;
    case 3:
        s.m_param[3] = 100.0 * rate;
        break;
    default:
        break;
    }
    // This must follow the switch, because the EEG function uses a one-second window whatever
    // m_param[4] chose. Rates below 100 are refused with a status code.
    if (s.m_fn_type == COMP_FN_EEG) {
        ApplyEegBand(s);
        s.m_param[3] = rate;
        if (rate < 100.0)
            return kSpeedTooLow;
    }
    const int window = LengthParam(s.m_param[3]);
    const long h = static_cast<long>(window / 2) + SourceEdge(edges);
    // A window longer than MAX_LENGTH arrives here as -1 and empties the channel, as does one that
    // would leave no samples between the padded ends.
    if (window < 0 || 2 * h >= count) {
        m_samples.clear();
        return 0;
    }
    CTvxFFT fft;
    fft.GetPower(*Source(channels, 0), m_samples, count, &s);
    PadEnds(m_samples, count, static_cast<int>(h), count - static_cast<int>(h));
    SetEdge(edges, static_cast<int>(h));
    return 0;
}

// Computes in two steps: source A is turned into a series of beat interval differences, then the
// power of that series is taken within a frequency band. Sub-functions 5, 6 and 7 choose their own
// band; the others use 0 … 0.4.
int CComputedDataChannel::GetHRVData(const ChannelSlots& channels, int count, int* edges)
{
    float low = 0.0f;
    float high = 0.4f;
    switch (m_comp_settings.m_sub_fn_type) {
    case 5:
        low = 0.04f;
        high = 0.16f;
        break;
    case 6:
        low = 0.18f;
        high = 0.4f;
        break;
    case 7:
        low = 0.04f;
        high = 0.4f;
        break;
    default:
        break;
    }
    // The window is 50 seconds long, which is 50000 samples at a rate of 1000.
    const int window = LengthParam(50.0 * m_comp_settings.m_param[0]);
    const long h = static_cast<long>(window / 2) + SourceEdge(edges);
    if (window < 0 || 2 * h >= count) {
        m_samples.clear();
        return 0;
    }
    std::deque<float> delta_rr(static_cast<size_t>(count) + 10, 0.0f);
    CTvxPeriodic periodic(m_comp_settings);
    periodic.CalculateDeltaRR(*Source(channels, 0), delta_rr, count);

    // The band and window go into a copy, so the channel's own m_param values stay as they were
    // set.
    CCompChannelSettings band = m_comp_settings;
    band.m_param[1] = high;
    band.m_param[2] = low;
    band.m_param[3] = window;
    CTvxFFT fft;
    fft.GetPower(delta_rr, m_samples, count, &band);
    PadEnds(m_samples, count, static_cast<int>(h), count - static_cast<int>(h));
    SetEdge(edges, static_cast<int>(h));
    return 0;
}

// Slides the stored template along source A. Each window has its mean removed and is divided by
// its standard deviation, so neither an offset nor a positive scale factor in the signal changes
// the result. The template is used as stored, without normalising it here.
int CComputedDataChannel::GetAutoCorellationData(const ChannelSlots& channels, int count, int* edges)
{
    const std::vector<double>& templ = m_comp_settings.m_extra_param;
    const long n = static_cast<long>(templ.size());
    const long h = n / 2;
    // The padded ends cover the template's half-length plus the source's own padding; both
    // ends must leave computed samples between them.
    const long e = h + SourceEdge(edges);
    // Two template values are the least that work, since the standard deviation divides by n - 1.
    if (n < 2 || 2 * e >= count) {
        m_samples.clear();
        return 0;
    }
    const std::deque<float>& a = *Source(channels, 0);
    for (long i = 0; i < count - n; ++i) {
        double mean = 0.0;
        for (long k = 0; k < n; ++k)
            mean += a[static_cast<size_t>(i + k)];
        mean /= static_cast<double>(n);
        double c = 0.0;
        double ss = 0.0;
        for (long k = 0; k < n; ++k) {
            const double d = a[static_cast<size_t>(i + k)] - mean;
            c += d * templ[static_cast<size_t>(k)];
            ss += d * d;
        }
        const double sd = std::sqrt(ss / static_cast<double>(n - 1));
        // The result is stored at the middle of its window: with n = 5, the window over samples 0
        // … 4 goes to sample 2. A flat window has no deviation to divide by and gives 0.
        m_samples[static_cast<size_t>(h + i)] = sd != 0.0 ? static_cast<float>(c / sd) : 0.0f;
    }
    const float head = m_samples[static_cast<size_t>(e)];
    for (long i = 0; i < e; ++i)
        m_samples[static_cast<size_t>(i)] = head;
    // The last computed sample is count - n + h - 1, and the tail must not be taken from beyond
    // it. With count 100, n 10 and no source edge, z is min(95, 94) = 94; with a source edge of 8
    // it is min(87, 94) = 87.
    const long z = std::min(count - e, count - n + h - 1);
    const float tail = m_samples[static_cast<size_t>(z)];
    for (long j = z + 1; j < count; ++j)
        m_samples[static_cast<size_t>(j)] = tail;
    SetEdge(edges, static_cast<int>(e));
    return 0;
}

// Compares each window of p samples with an upper and a lower limit per position. A window wholly
// within the limits gives its largest value, any other gives 0.
int CComputedDataChannel::GetTemplateData(const ChannelSlots& channels, int count, int* edges)
{
    const std::vector<double>& extra = m_comp_settings.m_extra_param;
    const double p_param = m_comp_settings.m_param[2];
    const long p = std::isfinite(p_param) && std::fabs(p_param) <= MAX_LENGTH ? static_cast<long>(p_param) : 0;
    const long e = p / 2 + SourceEdge(edges);
    // The extras hold three blocks of p values. The integer division tolerates one or two surplus
    // values but no other mismatch with p.
    if (p < 1 || static_cast<long>(extra.size() / 3) != p || 2 * e >= count) {
        m_samples.clear();
        return 0;
    }
    // The first block is not read here; the upper limits start at p and the lower limits at 2p.
    const double* upper = extra.data() + p;
    const double* lower = extra.data() + 2 * p;
    const std::deque<float>& a = *Source(channels, 0);
    for (long i = 0; i < count - p; ++i) {
        bool match = true;
        float largest = a[static_cast<size_t>(i)];
        for (long j = 0; j < p; ++j) {
            const float v = a[static_cast<size_t>(i + j)];
            // Values equal to a limit still match. For upper limits 2, 5, 2 and lower limits 0, 3,
            // 0, the samples 1, 4, 1 match and give 4 at the middle sample.
            if (v > upper[j] || v < lower[j]) {
                match = false;
                break;
            }
            largest = std::max(largest, v);
        }
        m_samples[static_cast<size_t>(p / 2 + i)] = match ? largest : 0.0f;
    }
    // The ends are set to 0, meaning no match, instead of repeating a neighbour, which could show
    // a match that was never found.
    for (long i = 0; i < e; ++i) {
        m_samples[static_cast<size_t>(i)] = 0.0f;
        m_samples[static_cast<size_t>(count - 1 - i)] = 0.0f;
    }
    SetEdge(edges, static_cast<int>(e));
    return 0;
}

// Moves the series by rate times seconds, cut to whole samples. A positive shift delays it: at a
// rate of 1000, 0.25 s gives s = 250, so sample 250 shows a[0].
int CComputedDataChannel::GetTimeShiftData(const ChannelSlots& channels, int count, int* edges)
{
    const std::deque<float>& a = *Source(channels, 0);
    // Shifts of the whole series or more either way leave one end's sample everywhere.
    const double shift = m_comp_settings.m_param[0] * m_comp_settings.m_param[1];
    // The product is limited to ±count before the cast. A NaN fails all three tests and leaves the
    // shift at 0.
    long s = 0;
    if (shift >= count)
        s = count;
    else if (shift <= -static_cast<double>(count))
        s = -static_cast<long>(count);
    else if (std::isfinite(shift))
        s = static_cast<long>(shift);
    if (s >= 1) {
        for (long i = 0; i < s; ++i)
            m_samples[static_cast<size_t>(i)] = a[0];
        for (long i = s; i < count; ++i)
            m_samples[static_cast<size_t>(i)] = a[static_cast<size_t>(i - s)];
    } else {
        // Here s is zero or negative, so j - s reads ahead. With s = -250 and count 1000, samples
        // 0 … 749 show a[250] … a[999] and the rest repeat the last one.
        for (long j = 0; j < count + s; ++j)
            m_samples[static_cast<size_t>(j)] = a[static_cast<size_t>(j - s)];
        for (long j = std::max<long>(count + s, 0); j < count; ++j)
            m_samples[static_cast<size_t>(j)] = a[static_cast<size_t>(count - 1)];
    }
    SetEdge(edges, static_cast<int>(std::labs(s)));
    return 0;
}
