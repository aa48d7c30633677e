/*
 * Turns a stimulator record into a normalised curve for drawing, as a run of samples or as a
 * polyline, with the bounds and label texts of its vertical scale. Build clears the previous
 * result and picks a builder by protocol; the custom tables and S1-S2-S3 become polylines, other
 * protocols become samples. A builder finds its bounds, maps voltages to fractions of the graph's
 * height and sets the form last. If it returns early, the form stays NONE and no labels are
 * written, so the form has to be checked before the rest is used.
 */
#include "stimulator/CStimPreviewBuilder.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"

namespace {

// Whole steps of `value` / `step`, never negative, and at most `cap` (0 for a step that is not
// above 0 or a quotient that is not finite).
long StepsOf(double value, double step, long cap)
{
    if (!(step > 0.0))
        return 0;
    const double q = value / step;
    if (!std::isfinite(q) || q <= 0.0)
        return 0;
    // Compared as a double before the cast, because converting a quotient too large for a long is
    // undefined. The cast drops the fraction: 0.0025 at a step of 0.001 gives 2.
    return q >= static_cast<double>(cap) ? cap : static_cast<long>(q);
}

void Widen(double& ymax, double& ymin, double v)
{
    // A value that is not finite leaves the bounds as they are, so one bad amplitude cannot spoil
    // the scale. The starting bounds must be finite themselves, since a NaN there would survive
    // std::max and std::min.
    if (!std::isfinite(v))
        return;
    ymax = std::max(ymax, v);
    ymin = std::min(ymin, v);
}

// The series with at most CStimPreviewBuilder::kMaxSamples values.
class CappedSeries
{
public:
    explicit CappedSeries(std::deque<float>& samples) : m_samples(samples) {}
    void Append(double value, long count)
    {
        const long room = CStimPreviewBuilder::kMaxSamples - static_cast<long>(m_samples.size());
        const float v = static_cast<float>(value);
        // A negative count or a full series gives no pass of the loop, so callers need not check
        // the room first.
        for (long i = std::min(count, room); i > 0; --i)
            m_samples.push_back(v);
    }
    bool Full() const { return m_samples.size() >= static_cast<size_t>(CStimPreviewBuilder::kMaxSamples); }
    long Size() const { return static_cast<long>(m_samples.size()); }

private:
    std::deque<float>& m_samples;
};

// The scale of the custom tables: the values' bounds with a margin of 5 % of 1.1 times their
// span on each side, or the amplitude limits for a flat table. Returns the graph's height in
// volts (1.1 times the span).
double CustomScale(const DAC_Common_Limits& limits, double& ymax, double& ymin)
{
    // For values from 0 to 100 the range is 110 and the bounds become -5.5 and 105.5, so the
    // values are drawn between 0.05 and about 0.96 of the height. Bounds that are still crossed,
    // because no finite value was met, give a negative range, which the callers reject.
    double range = 1.1 * (ymax - ymin);
    if (ymax != ymin) {
        ymin -= 0.05 * range;
        ymax += 0.05 * range;
    } else {
        ymax = limits.m_max_amplitude;
        ymin = limits.m_min_amplitude;
        range = ymax - ymin;
    }
    return range;
}

} // namespace

void CStimPreviewBuilder::Build(CDacChannelSettings& record, double time_step)
{
    m_form = NONE;
    m_samples.clear();
    m_points.clear();
    m_has_status = false;
    switch (record.m_protocol) {
    case CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE: BuildTimeVoltage(record, time_step); break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE: BuildVoltagePerStep(record); break;
    case CDacChannelSettings::PROTOCOL_S1S2S3: BuildS1S2S3(record); break;
    default: BuildSamples(record, time_step); break;
    }
    if (m_form != NONE)
        SetLabels();
}

void CStimPreviewBuilder::SetLabels()
{
    auto text = [](double v) { return wxString::FromUTF8(numtext::FormatFixed(v, 3)); };
    m_top_label = text(m_ymax);
    m_middle_label = text((m_ymax + m_ymin) / 2.0);
    m_bottom_label = text(m_ymin);
}

void CStimPreviewBuilder::BuildSamples(CDacChannelSettings& r, double step)
{
    const bool triangle = r.m_protocol == CDacChannelSettings::PROTOCOL_TRIANGLE;
    const long n = r.m_pulses_per_train > 0 ? r.m_pulses_per_train : 10;
    const long trains = r.m_trains > 0 ? r.m_trains : 1;
    // This changes the caller's record. It also makes the gap below 0 samples, so the doubled
    // total counts only the rising and the falling pulses.
    if (triangle)
        r.m_intertrain = 0.0f;
    double total = (static_cast<double>(r.m_intertrain) +
                    static_cast<double>(n) * (static_cast<double>(r.m_time_off) + r.m_pulse_width)) *
                   static_cast<double>(trains);
    if (triangle)
        total *= 2.0;
    total += r.m_delay;

    // A step that is not above 0 counts as too long to show whole, so it takes the partial branch
    // instead of dividing by zero.
    const double planned = step > 0.0 ? total / step : HUGE_VAL;
    long limit = 0;
    const bool whole = std::isfinite(planned) && planned <= kMaxSamples;
    if (whole) {
        limit = planned > 0.0 ? static_cast<long>(planned) : 0;
        m_status = _("Status: Ok");
    } else {
        limit = kMaxSamples;
        m_status = _("Status: Delay not shown. Only part of the protocol displayed");
    }
    m_has_status = true;

    double ymax = r.m_time_off_amplitude;
    double ymin = r.m_time_off_amplitude;
    if (!std::isfinite(ymax))
        ymax = ymin = 0.0;
    Widen(ymax, ymin, r.m_delay_amplitude);
    Widen(ymax, ymin, r.m_holding_potential);

    CappedSeries series(m_samples);
    // The delay is left out of a partial display, so that the capped samples go to the pulses.
    if (whole)
        series.Append(r.m_delay_amplitude, StepsOf(r.m_delay, step, kMaxSamples));

    const double res = r.m_limits.m_amplitude_resolution;
    // Truncates towards zero to a multiple of the resolution: with 0.5, both 7.8 and -7.8 lose
    // 0.3. The bounds are widened with the untruncated amplitude.
    auto levelOf = [res](double a) { return res > 0.0 ? res * std::trunc(a / res) : a; };
    const long on = StepsOf(r.m_pulse_width, step, kMaxSamples);
    const long off = StepsOf(r.m_time_off, step, kMaxSamples);
    const long gap = StepsOf(r.m_intertrain, step, kMaxSamples);
    auto pulse = [&](double a, double after_level) {
        const double level = levelOf(a);
        Widen(ymax, ymin, a);
        if (r.m_bipolar) {
            // Both halves are rounded down, so 5 samples of width become 2 positive and 2 negative
            // ones. The empty_pulses test repeats this rounding and must change with it.
            const long half = static_cast<long>(0.5 * static_cast<double>(on));
            series.Append(level, half);
            Widen(ymax, ymin, -a);
            series.Append(-level, half);
        } else {
            series.Append(level, on);
        }
        series.Append(after_level, off);
    };

    // Pulses of no samples (a step of 0, or widths below one step) end the loops, however many
    // pulses and trains the record names.
    const bool empty_pulses = (r.m_bipolar ? 2 * static_cast<long>(0.5 * static_cast<double>(on)) : on) + off == 0;
    // The limit is tested only between trains; a train begun below it runs on until it ends or the
    // series is full.
    for (long j = 0; j < trains && series.Size() < limit && !series.Full(); ++j) {
        const long before = series.Size();
        // Starts one step low because the loop adds the step before each pulse. Amplitude 10, step
        // 5 and 3 pulses give 10, 15, 20; a triangle then goes on with 15, 10, 5, without
        // repeating the peak.
        double a = r.m_amplitude - r.m_level_step;
        for (long i = 0; i < n && !series.Full(); ++i) {
            a += r.m_level_step;
            pulse(a, r.m_time_off_amplitude);
            if (empty_pulses)
                break;
        }
        if (triangle) {
            series.Append(a, gap);
            for (long i = 0; i < n && !series.Full(); ++i) {
                a -= r.m_level_step;
                pulse(a, levelOf(a));
                if (empty_pulses)
                    break;
            }
        }
        series.Append(r.m_holding_potential, gap);
        // Trains are alike, so after one that added nothing the others would add nothing either,
        // and a large train count would only spin.
        if (series.Size() == before)
            break;
    }
    if (r.m_trains > 0 && series.Size() < limit)
        series.Append(r.m_holding_potential, 2);

    double range = 1.1 * (ymax - ymin);
    // A flat curve has no span to divide by and gets a fixed scale of -5 to 5, where a level of 0
    // lies at half height.
    if (ymax != ymin && std::isfinite(range) && range > 0.0) {
        ymin -= 0.05 * range;
        ymax += 0.05 * range;
    } else {
        ymax = 5.0;
        ymin = -5.0;
        range = 10.0;
    }
    // Scaling has to wait until here, because any pulse may still have widened the bounds.
    for (float& v : m_samples)
        v = static_cast<float>((v - ymin) / range);
    m_ymax = ymax;
    m_ymin = ymin;
    m_range = range;
    m_form = SAMPLES;
}

void CStimPreviewBuilder::BuildTimeVoltage(const CDacChannelSettings& r, double step)
{
    const std::vector<float>& c = r.m_custom;
    // The table alternates time and voltage, and at least two pairs are needed. An odd last value
    // is ignored.
    if (c.size() < 4)
        return;
    const size_t pairs = c.size() / 2;
    // The bounds start crossed, at the opposite limits, so that the table's own voltages pull them
    // into place.
    double ymax = r.m_limits.m_min_amplitude;
    double ymin = r.m_limits.m_max_amplitude;
    double d = 0.0;
    for (size_t i = 0; i < pairs; ++i) {
        Widen(ymax, ymin, c[2 * i + 1]);
        if (std::isfinite(c[2 * i]))
            d += c[2 * i];
    }
    d += r.m_delay;
    const double range = CustomScale(r.m_limits, ymax, ymin);
    // The extra step keeps the curve's end short of the right edge: times adding up to 0.99 with a
    // step of 0.01 end at 0.99 of the width.
    if (step > 0.0)
        d += step;
    // A scale or a duration of no height or length gives nothing to draw.
    if (!(range > 0.0) || !(d > 0.0) || !std::isfinite(range) || !std::isfinite(d))
        return;
    auto y = [&](double v) { return (v - ymin) / range; };
    m_points.emplace_back(0.0, y(0.0));
    m_points.emplace_back(r.m_delay / d, y(0.0));
    double t = r.m_delay;
    for (size_t i = 0; i < pairs; ++i) {
        const double dt = c[2 * i];
        if (!(dt > 0.0) || !std::isfinite(c[2 * i + 1]))
            continue;
        const double v = c[2 * i + 1];
        // Repeating the last x at the new voltage draws the vertical edge; the next point draws
        // the level.
        m_points.emplace_back(m_points.back().x, y(v));
        t += dt;
        m_points.emplace_back(t / d, y(v));
    }
    m_ymax = ymax;
    m_ymin = ymin;
    m_range = range;
    m_form = POINTS;
}

void CStimPreviewBuilder::BuildVoltagePerStep(const CDacChannelSettings& r)
{
    const std::vector<float>& c = r.m_custom;
    if (c.size() < 2)
        return;
    const double d = static_cast<double>(c.size());
    double ymax = r.m_limits.m_min_amplitude;
    double ymin = r.m_limits.m_max_amplitude;
    for (float v : c)
        Widen(ymax, ymin, v);
    const double range = CustomScale(r.m_limits, ymax, ymin);
    if (!(range > 0.0) || !std::isfinite(range))
        return;
    m_points.reserve(2 * c.size());
    for (size_t k = 0; k < c.size(); ++k) {
        // Value k fills the stretch from k/N to (k+1)/N, so the second of four spans 0.25 to 0.5.
        // A value that is not finite is drawn at the bottom, which keeps the later ones in place.
        const double y = std::isfinite(c[k]) ? (c[k] - ymin) / range : 0.0;
        m_points.emplace_back(static_cast<double>(k) / d, y);
        m_points.emplace_back(static_cast<double>(k + 1) / d, y);
    }
    m_ymax = ymax;
    m_ymin = ymin;
    m_range = range;
    m_form = POINTS;
}

void CStimPreviewBuilder::BuildS1S2S3(const CDacChannelSettings& r)
{
    const double on = r.m_pulse_width;
    const double off = r.m_time_off;
    // The two deltas are in milliseconds, the other times in seconds, hence the factor 0.001 here
    // and below.
    const double d = 0.001 * (static_cast<double>(r.m_delta_pulse_width) + r.m_delta_time_off) +
                     (off + on) * r.m_num_pulses + r.m_delay;
    const double ymax = r.m_limits.m_max_amplitude;
    const double ymin = r.m_limits.m_min_amplitude;
    // The scale comes from the device limits, not from the pulses, so it stays the same while
    // amplitudes are edited. The lower limit lies at 0 and the upper at 1/1.1, about 0.91.
    const double range = 1.1 * (ymax - ymin);
    if (!(d > 0.0) || !std::isfinite(d) || !(range > 0.0) || !std::isfinite(range))
        return;
    auto y = [&](double v) { return (v - ymin) / range; };
    double x = 0.0;
    // Draws one level from the current x and moves x on, so the order of the calls below is the
    // time axis. With d = 2, a length of 0.5 advances x by 0.25.
    auto level = [&](double v, double length) {
        m_points.emplace_back(x, y(v));
        x += length / d;
        m_points.emplace_back(x, y(v));
    };
    level(r.m_delay_amplitude, r.m_delay);
    for (int l = 0; l < r.m_num_pulses - 1 && l < kMaxS1Pulses - 1; ++l) {
        level(r.m_amplitude, on);
        level(r.m_time_off_amplitude, off);
    }
    // The last S1 pulse stands outside the loop because the S2 interval, not the normal time off,
    // follows it. It is drawn even for a pulse count of 0.
    level(r.m_amplitude, on);
    // An interval of 0 leaves out its pulse as well, so S2 and S3 can be absent independently.
    if (r.m_delta_pulse_width > 0.0f) {
        level(r.m_time_off_amplitude, 0.001 * r.m_delta_pulse_width);
        level(r.m_amplitude, on);
    }
    if (r.m_delta_time_off > 0.0f) {
        level(r.m_time_off_amplitude, 0.001 * r.m_delta_time_off);
        level(r.m_amplitude, on);
    }
    m_points.emplace_back(x, y(r.m_holding_potential));
    m_points.emplace_back(1.0, y(r.m_holding_potential));
    m_ymax = ymax;
    m_ymin = ymin;
    m_range = range;
    m_form = POINTS;
}
