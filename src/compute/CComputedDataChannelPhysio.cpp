// Stored-data members of the computed channel for spirometry and metabolic functions, and for
// conductance and admittance volumes, wall stress and sonomicrometry.
#include "compute/CComputedDataChannel.h"

#include "compute/CTvxIntegrator.h"
#include "compute/CTvxPeriodic.h"
#include "compute/OnlineFilterCalculators.h"
#include "compute/SpirometerExtra.h"
#include "model/CChannelUnitsSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double DEG = 3.14159 / 180.0;

// A choice or type parameter as an int; values that are not finite or not in the int range
// give -1, which names no choice.
int ChoiceOf(double v)
{
    // The range test comes before the cast because converting a double that does not fit an int is
    // undefined. The cast drops the fraction, so 1.9 gives 1 and -0.5 gives 0.
    return std::isfinite(v) && std::fabs(v) < 1.0e9 ? static_cast<int>(v) : -1;
}

size_t Z(int i)
{
    return static_cast<size_t>(i);
}

} // namespace

// Smooths the flow, subtracts a baseline, then integrates the rest to a volume in one pass.
// Channel A must be present, and it and m_samples must hold at least count values.
int CComputedDataChannel::GetSpirometerData(const ChannelSlots& channels, int count)
{
    const CCompChannelSettings& s = m_comp_settings;
    const std::deque<float>& a = *Source(channels, 0);
    const std::vector<double>& extra = s.m_extra_param;
    const double rate = s.m_param[0];
    const SpirometerCorrection c = GetSpirometerCorrection(s);

    // Moving average over 2k + 1 samples (k = 30 ms), kept as a running sum; the first and last k
    // samples are copied.
    std::vector<double> work(Z(count));
    const int k = SamplesFor(rate, 3.0 / 100.0);
    for (int i = 0; i < count; ++i)
        work[Z(i)] = a[Z(i)];
    // At rate 200, k is 6 and each average spans 13 samples. A series no longer than 2k has no
    // full window and stays an unsmoothed copy.
    if (k > 0 && count > 2 * k) {
        const double width = 2.0 * k + 1.0;
        double sum = 0.0;
        for (int i = 0; i <= 2 * k; ++i)
            sum += a[Z(i)];
        for (int j = k; j < count - k; ++j) {
            work[Z(j)] = sum / width;
            // Moves the sum from the window around j to the one around j + 1. At the last centre j
            // + k + 1 equals count, so there is no sample to add.
            if (j + k + 1 < count)
                sum += static_cast<double>(a[Z(j + k + 1)]) - a[Z(j - k)];
        }
    }

    double baseline = 0.0;
    // m_param[3] has two meanings: with the mode entry above 0 it is the baseline flow itself,
    // otherwise the seconds at the start whose smoothed mean becomes the baseline.
    if (extra.size() > spiroextra::BASELINE_MODE && extra[spiroextra::BASELINE_MODE] > 0.0) {
        baseline = s.m_param[3];
    } else {
        const int n = std::min(SamplesFor(rate, s.m_param[3]), count);
        if (n > 0) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += work[Z(i)];
            baseline = sum / n;
        }
    }

    const int reset_samples = SamplesFor(rate, s.m_param[1]);
    const int mode = ChoiceOf(s.m_param[2]);
    double volume = 0.0;
    int counter = 0;
    double previous_flow = 0.0;
    double previous_y = 0.0;
    for (int i = 0; i < count; ++i) {
        const double f = work[Z(i)] - baseline;
        switch (mode) {
        case 1:
            // The reset waits for both the sample count and a change from negative to positive
            // flow. At rate 100 and 10 s, the first such change from the 1000th sample on clears
            // the volume and restarts the count.
            ++counter;
            if (counter >= reset_samples && previous_flow < 0.0 && f > 0.0) {
                volume = 0.0;
                counter = 0;
            }
            break;
        case 2:
            // Both flows must lie strictly on their side of zero, so -0.2, 0, 0.3 does not reset.
            if (previous_flow < 0.0 && f > 0.0)
                volume = 0.0;
            break;
        case 3:
            volume = SpirometerDecay(volume, reset_samples);
            break;
        default:
            break;
        }
        previous_flow = f;
        if (c.table) {
            volume += SpirometerTableStep(c, extra, f, rate);
        } else {
            // Cubic flow curve: f = 1 gives 7.95 and f = 2 gives 9.6. Negative flow is also scaled
            // by both correction factors, positive flow is not.
            double y = f * (9.0 - 1.05 * f * f);
            if (f < 0.0)
                y = y * c.temperature_ratio * c.expiratory;
            // Trapezoid with the sample before; the first sample pairs with 0. At rate 100, two
            // values of 7.95 add 0.0795.
            volume += (previous_y + y) / (2.0 * rate);
            previous_y = y;
        }
        // The gain is applied on output only, so resets, decay and summing work on the unscaled
        // volume.
        m_samples[Z(i)] = static_cast<float>(volume * c.gain);
    }
    return 0;
}

int CComputedDataChannel::GetVO2_VCO2Data(const ChannelSlots& channels, int count)
{
    const std::deque<float>* volume = Source(channels, 1);
    if (!volume) {
        m_samples.clear();
        return 0;
    }
    CTvxPeriodic periodic(m_comp_settings);
    return periodic.CalculateMetabolicOutput(*Source(channels, 0), *volume, m_samples, count);
}

// Gives the ratio of B to A per block and holds it over the block's samples. Type 0 divides plain
// sums, type 1 divides changes over a delay.
int CComputedDataChannel::GetRERData(const ChannelSlots& channels, int count, int* edges)
{
    const CCompChannelSettings& s = m_comp_settings;
    const double rate = s.m_param[0];
    const int type = ChoiceOf(s.m_param[3]);
    double length = rate * s.m_param[1];
    const int delay = SamplesFor(rate * 60.0, s.m_param[4]);
    const int block1 = SamplesFor(rate, s.m_param[1]);
    // For type 1 the length covers block and delay, which keeps the delayed sums inside the data:
    // with block 5, delay 20 and 100 samples, n is 75 and no index above 98 is read.
    if (type == 1)
        length = static_cast<double>(block1) + delay;
    const std::deque<float>& a = *Source(channels, 0);
    const std::deque<float>* b = Source(channels, 1);
    const int common = b ? static_cast<int>(std::min(a.size(), b->size())) : 0;
    // No averaging time, no B, a delay before the data or a length beyond it: nothing to show.
    if (!(s.m_param[1] > 0.0) || !b || !std::isfinite(length) || delay < 0 || count <= length ||
        (type == 1 && block1 < 1)) {
        m_samples.clear();
        return 0;
    }
    count = std::min(count, common);
    // Tested again because the length A and B share may be shorter than the count checked above.
    if (count <= length) {
        m_samples.clear();
        return 0;
    }
    m_samples.resize(Z(count));
    const int n = static_cast<int>(count - length);
    const int h = static_cast<int>(length / 2.0);
    auto sum = [](const std::deque<float>& d, int from, int to) {
        double t = 0.0;
        for (int i = from; i <= to; ++i)
            t += d[Z(i)];
        return t;
    };

    double value = 0.0;
    int fill = 0;
    if (type == 0) {
        // Blocks of L samples (the next whole number), one sample skipped after each; values are
        // centred on their blocks.
        const int block = static_cast<int>(std::ceil(length));
        // fill is the first sample without a value, q the start of the next sum. With a block of
        // 3, samples 0 to 2 are summed; sample 3 is left out of the sums but takes the value of
        // the block from 4 to 6.
        for (int q = 0; q < n; q = fill + 1) {
            const int last = std::min(q + block - 1, n - 1);
            const double sa = sum(a, q, last);
            value = sa > 0.0 ? sum(*b, q, last) / sa : 0.0;
            for (int m = fill; m <= last; ++m)
                m_samples[Z(h + m)] = static_cast<float>(value);
            fill = last + 1;
        }
    } else if (type == 1) {
        // Closed chamber: the change over the delay D of each block's sums.
        for (int q = 0; q < n; q = fill + 1) {
            const int last = q + block1 - 1;
            // A's change is taken as a fall, B's as a rise. A going from 105 to 100 while B goes
            // from 2 to 6 gives 4 / 5 = 0.8.
            const double da = sum(a, q, last) - sum(a, q + delay, last + delay);
            const double db = sum(*b, q + delay, last + delay) - sum(*b, q, last);
            value = da != 0.0 ? db / da : 0.0;
            for (int m = fill; m <= last; ++m)
                m_samples[Z(m)] = static_cast<float>(value);
            fill = last + 1;
        }
    }
    // Type 2 (open chamber) and unknown types compute nothing: the series stays 0.
    for (int m = fill; m < count; ++m)
        m_samples[Z(m)] = static_cast<float>(value);
    SetEdge(edges, h);
    return 0;
}

int CComputedDataChannel::GetEnergyData(const ChannelSlots& channels, int count)
{
    const CCompChannelSettings& s = m_comp_settings;
    const double rate = s.m_param[0];
    const double k = s.m_param[2];
    const int type = ChoiceOf(s.m_param[3]);
    const std::deque<float>& a = *Source(channels, 0);
    const std::deque<float>* b = Source(channels, 1);
    const int nb = b ? static_cast<int>(b->size()) : 0;
    if (type < 0 || type > 2)
        return 0;

    if (b && type != 0) {
        // The resistance or inclination channel gives the value of every sample.
        for (int i = 0; i < count; ++i) {
            // Past the end of a shorter B the value is 0, which makes either formula give 0.
            const double v = i < nb ? (*b)[Z(i)] : 0.0;
            const double x = a[Z(i)];
            m_samples[Z(i)] = static_cast<float>(type == 1 ? v * 6.0 * k * x : k * std::sin(v * DEG) * x);
        }
        return 0;
    }
    // "Manual": the stages (duration in minutes, value) one after another, 0 after the last.
    const std::vector<double>& extra = s.m_extra_param;
    int i = 0;
    for (size_t st = 0; st + 1 < extra.size() && i < count; st += 2) {
        const double minutes = extra[st];
        if (!(minutes > 0.0))
            continue; // a stage without a duration is skipped
        const double value = extra[st + 1];
        // At rate 10, 1.5 minutes are 900 samples. The cap stops a stage at the end of the data,
        // and a sample count too large for an int becomes 0.
        const int samples = std::min(SamplesFor(rate * 60.0, minutes), count - i);
        for (int j = 0; j < samples; ++j, ++i) {
            const double x = a[Z(i)];
            switch (type) {
            case 0:
                m_samples[Z(i)] = static_cast<float>(value);
                break;
            case 1:
                m_samples[Z(i)] = static_cast<float>(value * 6.0 * k * x);
                break;
            default:
                m_samples[Z(i)] = static_cast<float>(k * std::sin(value * DEG) * x);
                break;
            }
        }
    }
    return 0;
}

int CComputedDataChannel::GetPVLoopVolData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    const double offset = m_comp_settings.m_param[1];
    const double slope = m_comp_settings.m_param[2];
    // The offset is subtracted after scaling: a sample of 10 with slope 2 and offset 5 gives 15.
    for (int i = 0; i < count; ++i)
        m_samples[Z(i)] = static_cast<float>(a[Z(i)] * slope - offset);
    return 0;
}

int CComputedDataChannel::GetPVLoopStressData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    const std::deque<float>* b = Source(channels, 1);
    const std::deque<float>* c = Source(channels, 2);
    if (!b || !c) {
        m_samples.clear();
        return 0;
    }
    count = std::min({count, static_cast<int>(b->size()), static_cast<int>(c->size())});
    m_samples.resize(Z(count));
    for (int i = 0; i < count; ++i) {
        const double p = a[Z(i)];
        m_samples[Z(i)] = static_cast<float>(static_cast<double>((*b)[Z(i)]) * p * 0.5 / (*c)[Z(i)]);
    }
    return 0;
}

int CComputedDataChannel::GetPVLoopAdVolData(const ChannelSlots& channels, int count)
{
    const CCompChannelSettings& s = m_comp_settings;
    const std::vector<double>& extra = s.m_extra_param;
    const std::deque<float>& a = *Source(channels, 0);
    const std::deque<float>* b = Source(channels, 1);
    // Without the calibration points, stroke volume, electrode distance and resistivity the
    // muscle phase is undefined: nothing to show.
    if (extra.size() < 15 || !b) {
        m_samples.clear();
        return 0;
    }
    double mag[6], phase[6], slope[6] = {0, 0, 0, 0, 0, 0}, intercept[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
        mag[k] = extra[Z(2 * k)];
        phase[k] = extra[Z(2 * k + 1)];
    }
    // Segment k is the line through points k - 1 and k. Equal magnitudes would divide by zero, so
    // such a segment is flat at phase[k].
    for (int k = 1; k < 6; ++k) {
        const double dm = mag[k] - mag[k - 1];
        slope[k] = dm != 0.0 ? (phase[k] - phase[k - 1]) / dm : 0.0;
        intercept[k] = phase[k] - slope[k] * mag[k];
    }
    const double u = ChoiceOf(s.m_param[2]) / 10 == 1 ? 1000.0 : 1.0;
    const double ges = s.m_param[3] * u;
    const double ged = s.m_param[4] * u;
    const double sv = extra[12] * u;
    const double l = extra[13];
    const double rho = extra[14];
    const double kk = rho * (l / 1000.0) * (l / 1000.0) * 1000.0;
    // Coefficients of the quadratic for gamma, which makes the volumes of sub-function 2 at the
    // conductances ges and ged differ by exactly the stroke volume. With kk 3, sv 8, ges 1 and ged
    // 2, p is 5, q -24, r 16 and gamma 4, giving volumes of 4 and 12.
    const double p = sv - (ged - ges) * kk;
    const double q = -sv * (ged + ges);
    const double r = sv * ged * ges;
    const double gamma = (std::sqrt(q * q - 4.0 * p * r) - q) / (2.0 * p);
    const double c = s.m_param[1] / 120637.056;
    const int sub = s.m_sub_fn_type;

    const int n = std::min({count, static_cast<int>(a.size()), static_cast<int>(b->size())});
    for (int i = 0; i < n; ++i) {
        const double m = a[Z(i)];
        const double phi = (*b)[Z(i)] * DEG;
        int k = 5;
        // Takes the first segment whose upper point lies above m, so the magnitudes must ascend.
        // Values below the first point extend segment 1, and those beyond the last point extend
        // segment 5.
        for (int j = 1; j <= 4; ++j) {
            if (m < mag[j]) {
                k = j;
                break;
            }
        }
        const double muscle_phase = intercept[k] + slope[k] * m;
        // The sine part of the reading less the sine part expected from the calibrated muscle
        // phase, scaled by c. The cosine part less this gives gb.
        const double gm = (m * std::sin(phi) - m * std::sin(muscle_phase * DEG)) * c;
        const double gb = m * std::cos(phi) - gm;
        double out = 0.0;
        if (sub == 4)
            out = gm;
        else if (sub == 3)
            out = gb;
        else if (sub == 2)
            out = kk * gb / (1.0 - u * gb / gamma);
        m_samples[Z(i)] = static_cast<float>(out);
    }
    return 0;
}

int CComputedDataChannel::GetSonomicrometryData(const ChannelSlots& channels, int count)
{
    const std::deque<float>& a = *Source(channels, 0);
    if (m_comp_settings.m_sub_fn_type == 0) {
        const std::deque<float>* b = Source(channels, 1);
        const std::deque<float>* c = Source(channels, 2);
        if (!b || !c) {
            m_samples.clear();
            return 0;
        }
        // Axes of different lengths: the length they share.
        count = std::min({count, static_cast<int>(b->size()), static_cast<int>(c->size())});
        m_samples.resize(Z(count));
        for (int i = 0; i < count; ++i)
            m_samples[Z(i)] = static_cast<float>(a[Z(i)] * 0.0005235983333333333 * (*b)[Z(i)] * (*c)[Z(i)]);
        return 0;
    }

    // Remove outliers: a step larger than a twentieth of A's range plus twice the last accepted
    // step is replaced by the mean of its neighbours when the next sample is close, else by the
    // last accepted value.
    if (count <= 2) {
        m_samples.clear();
        return 0;
    }
    const CChannelUnitsSettings* units = m_comp_settings.m_units[0];
    // A range of 0 to 100 allows 5, and after a step of 1 the limit is 7. From 50, a sample of 60
    // becomes 51 if 52 follows, but 50 if 70 follows.
    const double allowance = units ? std::fabs((units->m_scale_max - units->m_scale_min) / 20.0) : 0.0;
    m_samples[0] = a[0];
    double previous = a[0];
    double step = 0.0;
    for (int i = 1; i <= count - 2; ++i) {
        double v = a[Z(i)];
        double g = v - previous;
        const double limit = allowance + 2.0 * std::fabs(step);
        if (std::fabs(g) > limit) {
            const double next = a[Z(i + 1)];
            v = limit > std::fabs(next - previous) ? (next + previous) / 2.0 : previous;
            g = v - previous;
        }
        m_samples[Z(i)] = static_cast<float>(v);
        // Step and previous value follow the accepted value, so a rejected outlier does not widen
        // the limit for the next sample.
        step = g;
        previous = v;
    }
    // The last sample has no successor to test against and is copied as it is.
    m_samples[Z(count - 1)] = a[Z(count - 1)];
    return 0;
}
