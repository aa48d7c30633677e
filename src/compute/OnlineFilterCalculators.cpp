/*
 * Prepares the recording-time filters and integrators and steps them one sample per row; state is
 * kept between rows, so these must arrive in order. For spirometers, GetSpirometerCorrection
 * condenses the settings into a gain, expiratory factors and a table flag. The volume calculator
 * then settles its baseline, applies the volume reset and adds each flow through the table or a
 * polynomial. Unusable tap counts or template settings do not fail: the channel gives 0.
 */
#include "compute/OnlineFilterCalculators.h"

#include "common/SharedConstants.h"
#include "compute/SpirometerExtra.h"
#include "dsp/CTvxFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Template length from settings, 0 when unusable or above this bound.
constexpr double MAX_TEMPLATE = CTvxFilter::MAX_TAPS;

} // namespace

double FixedHeadGain(double field, int flow_head)
{
    // A field of 0.165 gives g = 1, hence 5 for head 1 and about 3.79 for head 2; other heads take
    // g unscaled.
    const double g = 1.3 - 2.0 * field / 1.1;
    if (flow_head == 1)
        return 5.0 * g;
    if (flow_head == 2)
        return g / 0.264;
    return g;
}

SpirometerCorrection GetSpirometerCorrection(const CCompChannelSettings& s)
{
    using namespace spiroextra;
    SpirometerCorrection c;
    const std::vector<double>& extra = s.m_extra_param;
    double g = FixedHeadGain(s.m_param[4], 0);
    if (extra.size() > FLOW_HEAD) {
        if (extra[FLOW_HEAD] == 1.0 || extra[FLOW_HEAD] == 2.0) {
            g = FixedHeadGain(s.m_param[4], static_cast<int>(extra[FLOW_HEAD]));
        } else if (extra[FLOW_HEAD] == CALIBRATED_HEAD) {
            // Without a usable flow step the table cannot be read: polynomial linearisation.
            c.table = extra.size() > CURVE_VALUES && std::isfinite(extra[CURVE_STEP]) && extra[CURVE_STEP] != 0.0;
            g = 1.0;
            if (extra.size() > CURVE_GAIN && extra[CURVE_VERSION] == 2.0) {
                g = extra[CURVE_GAIN];
                c.single_sided = true;
            }
        }
    }
    const int sub = s.m_sub_fn_type;
    if (sub == 0)
        c.expiratory = SPIRO_COMPENSATION;
    if ((sub == 2 || sub == 8 || sub == 7) && extra.size() > VAPOUR) {
        const double pb = extra[PRESSURE];
        const double t1 = extra[INHALED_TEMP];
        double x = extra[VAPOUR];
        double t2 = t1;
        if (extra.size() > EXHALED_TEMP) {
            t2 = extra[EXHALED_TEMP];
            // A correction that would divide by zero (absolute zero, PB = X) is not applied.
            if (t2 + 273.0 != 0.0)
                c.temperature_ratio = (t1 + 273.0) / (t2 + 273.0);
        }
        const double w = WaterVapourPressure(t2);
        // Sub-function 8 takes the vapour pressure at t2 as x. This has to happen before the next
        // lines, where it makes the expiratory factor 1 and enters the gain.
        if (sub == 8)
            x = w;
        if (pb - x != 0.0)
            c.expiratory = (pb - w) / (pb - x);
        if (t1 + 273.0 != 0.0) {
            // BTPS: body temperature and the barometric pressure PB, saturated at 37 degrees
            // (47 mmHg of water vapour), so the dry part of a BTPS litre is PB - 47, not 760 - 47.
            constexpr double vapour_37 = 47.0;
            // With t1 = 20, PB = 760 and x = 10, sub-function 7 multiplies the gain by 310 / 293 *
            // 750 / 713, about 1.11; the other two use 273 / 293 * 750 / 760, about 0.92.
            if (sub == 7 && pb - vapour_37 != 0.0)
                g = g * 310.0 / (t1 + 273.0) * (pb - x) / (pb - vapour_37);
            else if (sub != 7)
                g = g * 273.0 / (t1 + 273.0) * (pb - x) / 760.0;
        }
    }
    c.gain = g;
    return c;
}

double SpirometerTableStep(const SpirometerCorrection& c, const std::vector<double>& extra, double f, double rate)
{
    using namespace spiroextra;
    if (!c.table || extra.size() <= CURVE_VALUES)
        return 0.0;
    const double step = extra[CURVE_STEP];
    const long n = static_cast<long>(extra.size() - CURVE_VALUES);
    const long h = c.single_sided ? n : n / 2;
    const double steps = f / step;
    if (!std::isfinite(steps) || h < 1)
        return 0.0;
    // Limiting before the cast keeps a huge quotient from overflowing the long. Only the index is
    // limited: beyond the table the last entry is multiplied by the full `steps`.
    const long idx = steps >= h ? h : (steps <= -h ? -h : static_cast<long>(steps));
    long a = std::labs(idx);
    double weight = 1.0;
    if (idx > 0 && a >= h)
        a = h - 1;
    // With 20 two-sided entries h is 10, and -3.5 steps give idx -3 and entry 13, as the negative
    // half follows the positive one. A single-sided table uses entry 3 for both directions.
    if (idx < 0) {
        a = std::min(a, h - 1);
        if (!c.single_sided)
            a += h;
        weight = c.temperature_ratio * c.expiratory;
    }
    return steps * weight * extra[CURVE_VALUES + static_cast<size_t>(a)] / rate;
}

double SpirometerDecay(double volume, int reset_samples)
{
    if (reset_samples < 1)
        return 0.0;
    // After reset_samples calls with nothing added, the volume is down to 1/e, about 37 percent.
    return volume * std::exp(-1.0 / reset_samples);
}

CTvxOnlineIntegrator::CTvxOnlineIntegrator(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0]), m_int(settings)
{
}

float CTvxOnlineIntegrator::Eval(const float* row)
{
    const double x = m_a.Read(row);
    const double out = m_int.Step(x);
    // The first N samples each add x / N to the baseline. Step has already run, so it saw the
    // baseline as the earlier rows left it.
    if (m_int.m_baseline_samples > 0 && m_baseline_counter < m_int.m_baseline_samples) {
        m_int.m_baseline += x / m_int.m_baseline_samples;
        ++m_baseline_counter;
    }
    return static_cast<float>(out);
}

CTvxOnlineDerivative::CTvxOnlineDerivative(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0]), m_reg(0.0), m_factor(settings->m_param[0] / 9.0)
{
}

CTvxOnlineSpirometerVolume::CTvxOnlineSpirometerVolume(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
    const double rate = settings->m_param[0];
    m_reset_samples = SamplesFor(rate, settings->m_param[1]);
    const SpirometerCorrection c = GetSpirometerCorrection(*settings);
    m_gain = c.gain;
    m_correction = c.expiratory;
    m_temperature_ratio = c.temperature_ratio;
    m_table = c;
    m_rate = rate;
    if (c.table)
        m_table_extra = settings->m_extra_param;
    m_baseline_samples = SamplesFor(rate, settings->m_param[3]);
    m_half_dt = 1.0 / (2.0 * rate);
    const double mode = settings->m_param[2];
    m_reset_mode = std::isfinite(mode) && std::fabs(mode) < 1e9 ? static_cast<int>(mode) : 0;
    const std::vector<double>& extra = settings->m_extra_param;
    // m_param[3] has two meanings: with a positive baseline mode it is the baseline itself,
    // otherwise the seconds to average. The averaging set up above is therefore switched off here.
    if (extra.size() > spiroextra::BASELINE_MODE && extra[spiroextra::BASELINE_MODE] > 0.0) {
        m_baseline_samples = 0;
        m_baseline = settings->m_param[3];
    }
}

float CTvxOnlineSpirometerVolume::Eval(const float* row)
{
    const double x = m_a.Read(row);
    ++m_rows;
    if (m_rows <= m_baseline_samples) {
        m_baseline += x / m_baseline_samples;
        // On the last baseline row the mean is complete, so the next row can test for a crossing
        // against a valid sign.
        m_previous = x - m_baseline;
        return 0.0f;
    }
    const double f = x - m_baseline;
    // Modes 1 and 2 zero the volume where the flow turns from negative to positive, mode 1 only
    // after m_reset_samples rows since its last reset. They compare with the previous flow, so
    // m_previous is updated after the switch. Mode 3 lets the volume leak away.
    switch (m_reset_mode) {
    case 1:
        ++m_reset_counter;
        if (m_reset_counter >= m_reset_samples && m_previous < 0.0 && f > 0.0) {
            m_volume = 0.0;
            m_reset_counter = 0;
        }
        break;
    case 2:
        if (m_previous < 0.0 && f > 0.0)
            m_volume = 0.0;
        break;
    case 3:
        m_volume = SpirometerDecay(m_volume, m_reset_samples);
        break;
    default:
        break;
    }
    m_previous = f;
    // The table step already contains the expiratory weight and the sample time, so the polynomial
    // and trapezoid below are skipped.
    if (m_table.table) {
        m_volume += SpirometerTableStep(m_table, m_table_extra, f, m_rate);
        return static_cast<float>(m_gain * m_volume);
    }
    // A flow of 1 becomes 7.95. The trapezoid rule then adds the mean of this and the previous
    // linearised flow times the row time. The gain is applied on output only, so m_volume stays
    // unscaled.
    double y = f * (9.0 - 1.05 * f * f);
    if (f < 0.0)
        y = m_correction * (m_temperature_ratio * y);
    m_volume += (m_previous_flow + y) * m_half_dt;
    m_previous_flow = y;
    return static_cast<float>(m_gain * m_volume);
}

CTvxOnlineMOBD_ECGData::CTvxOnlineMOBD_ECGData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
}

// The product is taken before this sample's own difference is shifted in, so the output lags by
// one row. Four differences of 0.1 give 1; if they persist, the feedback of half the last output
// and a quarter of the one before raises it to 1.5, 2 and on towards 4.
double CTvxOnlineMOBD_ECGData::Calc(double x)
{
    ++m_counter;
    float raw = 0.0f;
    if ((m_d[3] >= 0.0f) == (m_d[2] >= 0.0f))
        raw = m_d[3] * 10000.0f * m_d[2] * m_d[1] * m_d[0];
    if (m_counter > 2)
        raw = raw + m_y1 / 2.0f + m_y2 / 4.0f;
    m_d[0] = m_d[1];
    m_d[1] = m_d[2];
    m_d[2] = m_d[3];
    const float xf = static_cast<float>(x);
    m_d[3] = std::fabs(xf - m_prev_sample);
    m_prev_sample = xf;
    m_y2 = m_y1;
    m_y1 = raw;
    return raw;
}

CTvxNotchFilterCalculation::CTvxNotchFilterCalculation(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
    m_filter.SetNotchFilter(settings->m_param[1] / settings->m_param[0], settings->m_param[2] > 0.0 ? 3 : 0);
}

CTvxFilterCalculation::CTvxFilterCalculation(const std::vector<double>& coefficients,
                                             CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_n(coefficients.empty() ? 1 : static_cast<int>(coefficients.size())),
      m_coef(coefficients.empty() ? std::vector<double>{0.0} : coefficients),
      m_in(2 * static_cast<size_t>(m_n), 0.0),
      m_pos(m_n - 1)
{
    m_uniform = m_n > 1;
    for (double c : m_coef)
        m_uniform = m_uniform && c == m_coef[0];
}

CTvxOnlineGenericFn* CreateFilterCalculation(CCompChannelSettings* settings)
{
    const double taps = settings->m_param[3];
    // The tap count is checked before the filter is designed from it; the fallback is the base
    // calculator.
    if (!std::isfinite(taps) || taps < 1.0 || taps > CTvxFilter::MAX_TAPS)
        return new CTvxOnlineGenericFn(settings);
    CTvxFilter filter(settings);
    return new CTvxFilterCalculation(filter.GetCoefficients(), settings);
}

CTvxOnlineTemplateData::CTvxOnlineTemplateData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
    const double p = settings->m_param[2];
    const std::vector<double>& extra = settings->m_extra_param;
    const int n = std::isfinite(p) && p >= 1.0 && p <= MAX_TEMPLATE ? static_cast<int>(p) : 0;
    // The extra parameters are three blocks of n values, the second holding the upper limits and
    // the third the lower ones. Integer division tolerates up to two trailing values. m_n is set
    // after this check, so Eval does not run on short limits.
    if (n < 1 || extra.size() / 3 != static_cast<size_t>(n))
        return;
    m_n = n;
    m_upper.assign(extra.begin() + n, extra.begin() + 2 * n);
    m_lower.assign(extra.begin() + 2 * n, extra.begin() + 3 * n);
    m_window.assign(2 * static_cast<size_t>(n), 0.0);
}

float CTvxOnlineTemplateData::Eval(const float* row)
{
    if (m_n == 0)
        return 0.0f;
    const double x = m_a.Read(row);
    // Each sample is stored twice, n slots apart, so the window is one contiguous run from oldest
    // to newest. With n = 3 and m_pos = 1 it goes to slots 1 and 4, and the window is slots 2 to
    // 4. Until n rows have arrived, the initial zeros are compared with the limits too.
    m_window[m_pos] = x;
    m_window[m_pos + m_n] = x;
    const double* w = &m_window[m_pos + 1];
    bool match = true;
    double largest = w[0];
    for (int i = 0; i < m_n; ++i) {
        if (w[i] > m_upper[i] || w[i] < m_lower[i]) {
            match = false;
            break;
        }
        if (w[i] > largest)
            largest = w[i];
    }
    if (++m_pos == m_n)
        m_pos = 0;
    return match ? static_cast<float>(largest) : 0.0f;
}
