/*
 * Settings for one stimulator channel are turned into a preview trace, and the trace is checked
 * against values worked out by hand. Sampled protocols go through Preview, which lets
 * CheckProtocol derive the train fields before Build reads them, and Volts then undoes the scaling
 * of the samples. The damaged-value case and the polyline tests call Build directly, so that odd
 * counts, steps and tables reach it as written. Polyline results are judged by their form, number
 * of corners and horizontal positions, since they carry points instead of samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stimulator/CStimPreviewBuilder.h"

namespace stimpreview_test {

// A device whose base step (1/8 s) and limits keep the sample counts exact.
CDacChannelSettings Coarse(int protocol)
{
    CDacChannelSettings r;
    DAC_Common_Limits& l = r.m_limits;
    l.m_base_time_step = 0.125f;
    // Well above the times the tests enter (the longest is a pulse width of 20), so the expected
    // lengths follow from the entries and not from a limit.
    l.m_max_delay = l.m_max_width = l.m_max_pulse_width = l.m_max_intertrain = 100.0f;
    l.m_max_steps = l.m_max_trains = 100;
    l.m_features = 3u; // delay and time-off levels offered
    l.m_amplitude_resolution = 0.0f;
    l.m_protocol_mask = 0x7ff;
    r.m_protocol = protocol;
    r.m_entry_flags = 0u;
    return r;
}

// Takes the settings by reference because CheckProtocol writes derived values such as m_trains and
// m_intertrain into them, and callers read those afterwards.
CStimPreviewBuilder Preview(CDacChannelSettings& r)
{
    r.CheckProtocol();
    CStimPreviewBuilder b;
    b.Build(r, r.GetTimeStep());
    return b;
}

// The sample values in volts again.
std::vector<double> Volts(const CStimPreviewBuilder& b)
{
    std::vector<double> out;
    // Samples are stored as (volts - m_ymin) / m_range. With a range of 2.22 and a minimum of
    // -0.11, 0.5 V is held as about 0.275; rounding to a millivolt removes the float error so that
    // results compare exactly.
    const double range = b.m_range;
    for (float v : b.m_samples)
        out.push_back(std::round((v * range + b.m_ymin) * 1000.0) / 1000.0);
    return out;
}

} // namespace stimpreview_test

using namespace stimpreview_test;

TEST(StimPreviewSamples, PulseIsDelayThenOnePulsePerTrain)
{
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_PULSE);
    r.m_delay = 0.5f;           // 4 steps
    r.m_delay_amplitude = 0.5f;
    r.m_amplitude = 2.0f;
    r.m_pulse_width = 0.25f;    // 2 steps
    r.m_time_off = 0.375f;      // 3 steps
    r.m_num_pulses = 3;
    const CStimPreviewBuilder b = Preview(r);
    ASSERT_EQ(b.m_form, CStimPreviewBuilder::SAMPLES);
    EXPECT_EQ(r.m_pulses_per_train, 1);
    EXPECT_EQ(r.m_trains, 3);
    std::vector<double> expected(4, 0.5);
    // Read only after Preview, when CheckProtocol has settled the pause between trains. Each of
    // the three trains then takes 2 + 3 + gap samples.
    const int gap = static_cast<int>(r.m_intertrain / 0.125f);
    for (int p = 0; p < 3; ++p) {
        expected.insert(expected.end(), 2, 2.0);
        expected.insert(expected.end(), 3, 0.0);
        expected.insert(expected.end(), gap, 0.0);
    }
    // The series already fills the plan: no holding samples follow.
    EXPECT_EQ(Volts(b), expected);
    EXPECT_EQ(b.m_status, wxT("Status: Ok"));
    // The span of 0 to 2 V is stretched by a tenth to 2.2, and 5 % of that, 0.11, is added at each
    // end. The middle label is the mean of the two ends.
    EXPECT_EQ(b.m_top_label, wxT("2.110"));
    EXPECT_EQ(b.m_middle_label, wxT("1.000"));
    EXPECT_EQ(b.m_bottom_label, wxT("-0.110"));
}

TEST(StimPreviewSamples, BipolarHalvesAndWidensTheRange)
{
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_PULSE);
    r.m_bipolar = true;
    r.m_amplitude = 2.0f;
    r.m_pulse_width = 0.375f; // 3 steps: one at +level, one at -level
    r.m_time_off = 0.25f;
    r.m_num_pulses = 1;
    const CStimPreviewBuilder b = Preview(r);
    const std::vector<double> v = Volts(b);
    // Stops the test here if the trace is too short, because the next check forms an iterator four
    // samples in.
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ((std::vector<double>(v.begin(), v.begin() + 4)), (std::vector<double>{2.0, -2.0, 0.0, 0.0}));
    EXPECT_NEAR(b.m_ymin, -2.0 - 0.05 * 4.4, 1e-9);
}

TEST(StimPreviewSamples, LevelsAndScale)
{
    {
        SCOPED_TRACE("an amplitude drawn at the device's resolution, labelled with the entry");
        CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_PULSE);
        r.m_limits.m_amplitude_resolution = 0.01f;
        r.m_amplitude = 1.2345f;
        r.m_pulse_width = 0.25f;
        r.m_num_pulses = 1;
        const CStimPreviewBuilder b = Preview(r);
        // The margin comes from the entered 1.2345: 1.2345 * 1.055 = 1.302. The rounded 1.23 would
        // give 1.298, so this tells the two apart.
        EXPECT_EQ(b.m_top_label, wxT("1.302"));
        EXPECT_EQ(b.m_bottom_label, wxT("-0.068"));
        EXPECT_NEAR(b.m_samples.front() * b.m_range + b.m_ymin, 1.23, 1e-5);
    }
    {
        SCOPED_TRACE("a flat trace");
        CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_TRAIN);
        r.m_amplitude = 0.0f;
        const CStimPreviewBuilder b = Preview(r);
        // A zero span cannot be divided by, so the scale becomes 5 V either side of the level, and
        // 0 V lands at 0.5.
        EXPECT_EQ(b.m_top_label, wxT("5.000"));
        EXPECT_EQ(b.m_middle_label, wxT("0.000"));
        EXPECT_EQ(b.m_bottom_label, wxT("-5.000"));
        for (float v : b.m_samples)
            EXPECT_FLOAT_EQ(v, 0.5f);
    }
}

TEST(StimPreviewSamples, LongProtocolsStopAtThePlan)
{
    // One train of one pulse 20000 steps wide: the plan cuts it, inside the pulse.
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_TRAIN);
    r.m_limits.m_base_time_step = 0.001f;
    r.m_delay = 1.0f;
    r.m_delay_amplitude = -1.0f;
    r.m_amplitude = 3.0f;
    r.m_pulse_width = 20.0f;
    r.m_num_pulses = 1;
    r.m_num_trains = 1;
    CStimPreviewBuilder b = Preview(r);
    EXPECT_EQ(b.m_status, wxT("Status: Delay not shown. Only part of the protocol displayed"));
    EXPECT_EQ(b.m_samples.size(), static_cast<size_t>(CStimPreviewBuilder::kMaxSamples));
    EXPECT_EQ(Volts(b).front(), 3.0); // no delay
    // A protocol of exactly the plan is still whole.
    r.m_pulse_width = 8.9f;
    r.m_delay = 1.0f;
    r.m_time_off = 0.0f;
    b = Preview(r);
    EXPECT_EQ(b.m_status, wxT("Status: Ok"));
    EXPECT_LE(b.m_samples.size(), static_cast<size_t>(CStimPreviewBuilder::kMaxSamples));
    EXPECT_EQ(Volts(b).front(), -1.0);

    // Damaged values: a step of 0 and a huge train count never leave the plan or give NaN.
    CDacChannelSettings d = Coarse(CDacChannelSettings::PROTOCOL_TRAIN);
    // Must run before the counts are overwritten, since it derives both of them. Their product,
    // 2^60, does not fit a 32-bit int.
    d.CheckProtocol();
    d.m_trains = 1 << 30;
    d.m_pulses_per_train = 1 << 30;
    // 0 would divide by zero, 1e-12 turns one second into 10^12 steps, and 0.125 leaves the counts
    // as the only damage.
    for (double step : {0.0, 1e-12, 0.125}) {
        CStimPreviewBuilder z;
        z.Build(d, step);
        EXPECT_LE(z.m_samples.size(), static_cast<size_t>(CStimPreviewBuilder::kMaxSamples));
        for (float v : z.m_samples)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(StimPreviewSamples, TriangleRunsWithoutPause)
{
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_TRIANGLE);
    r.m_amplitude = 0.0f;
    r.m_stop_amplitude = 3.0f;
    r.m_rise_time = 0.5f; // 4 steps of 1 V
    r.m_num_trains = 1;
    const CStimPreviewBuilder b = Preview(r);
    EXPECT_EQ(r.m_intertrain, 0.0f);
    const std::vector<double> v = Volts(b);
    ASSERT_GE(v.size(), 8u);
    // Four samples span three intervals, so 3 V gives 1 V per step. The fall starts one step below
    // the peak without repeating it, and its fourth sample is therefore -1.
    EXPECT_EQ((std::vector<double>(v.begin(), v.begin() + 8)),
              (std::vector<double>{0.0, 1.0, 2.0, 3.0, 2.0, 1.0, 0.0, -1.0}));
}

TEST(StimPreviewPolylines, CustomTimeVoltage)
{
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE);
    // Pairs of duration and voltage. The zero duration in the middle still gives two points, both
    // at 0.01 s, which draw a vertical edge.
    r.m_custom = {0.01f, 1.0f, 0.0f, 2.0f, 0.02f, -1.0f};
    CStimPreviewBuilder b;
    const double step = 0.001;
    b.Build(r, step);
    ASSERT_EQ(b.m_form, CStimPreviewBuilder::POINTS);
    ASSERT_EQ(b.m_points.size(), 6u);
    // The axis is one step longer than the 0.03 s of the table, so the last point stands at 0.03 /
    // 0.031, about 0.97, short of the right edge.
    const double d = 0.03 + step;
    EXPECT_NEAR(b.m_points[3].x, 0.01 / d, 1e-6);
    EXPECT_NEAR(b.m_points[5].x, 0.03 / d, 1e-6);
    EXPECT_EQ(b.m_top_label, wxT("2.165"));
    EXPECT_EQ(b.m_middle_label, wxT("0.500"));
    EXPECT_EQ(b.m_bottom_label, wxT("-1.165"));
    EXPECT_FALSE(b.m_has_status);

    // The last duration has no voltage. The builder is reused on purpose: the form must go back
    // from POINTS to NONE.
    r.m_custom = {0.01f, 1.0f, 0.02f};
    b.Build(r, step);
    EXPECT_EQ(b.m_form, CStimPreviewBuilder::NONE);
    // One voltage per step: two points per value; a single value draws nothing.
    r.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE;
    r.m_custom = {1.0f, -1.0f, 0.5f};
    b.Build(r, step);
    ASSERT_EQ(b.m_points.size(), 6u);
    EXPECT_NEAR(b.m_points[5].x, 1.0, 1e-12);
    r.m_custom = {1.0f};
    b.Build(r, step);
    EXPECT_EQ(b.m_form, CStimPreviewBuilder::NONE);
    // Equal amplitude limits and a flat table leave no scale: nothing is drawn.
    r.m_limits.m_min_amplitude = r.m_limits.m_max_amplitude = 1.0f;
    // Two values would be enough to draw, so it is the missing scale alone that gives NONE.
    r.m_custom = {1.0f, 1.0f};
    b.Build(r, step);
    EXPECT_EQ(b.m_form, CStimPreviewBuilder::NONE);
}

TEST(StimPreviewPolylines, S1S2S3)
{
    CDacChannelSettings r = Coarse(CDacChannelSettings::PROTOCOL_S1S2S3);
    r.m_pulse_width = 0.001f;
    r.m_time_off = 0.004f;
    r.m_amplitude = 2.0f;
    r.m_delta_pulse_width = 20.0f;
    r.m_delta_time_off = 30.0f;
    // Reads r by reference, so later changes to the settings apply to the next call. A form other
    // than POINTS counts as 0.
    auto points = [&](int pulses) {
        r.m_num_pulses = pulses;
        CStimPreviewBuilder b;
        b.Build(r, 0.001);
        return b.m_form == CStimPreviewBuilder::POINTS ? b.m_points.size() : 0u;
    };
    // Delay, S1 pulses (four corners each, two for the last), S2 and S3 with their gaps, holding.
    EXPECT_EQ(points(10), 2u + 9 * 4 + 2 + 4 + 4 + 2);
    // S1 is cut at 125 pulses: 124 with four corners and a last one with two, 510 points in all.
    EXPECT_EQ(points(200), 2u + 124 * 4 + 2 + 4 + 4 + 2);

    // Nothing to draw: no length at all, or no amplitude range.
    r.m_pulse_width = r.m_time_off = r.m_delay = r.m_delta_pulse_width = r.m_delta_time_off = 0.0f;
    EXPECT_EQ(points(0), 0u);
    // With a pulse width again there is something to draw, so only the empty amplitude range can
    // be the cause.
    r.m_pulse_width = 0.001f;
    r.m_limits.m_min_amplitude = r.m_limits.m_max_amplitude;
    EXPECT_EQ(points(3), 0u);
}
