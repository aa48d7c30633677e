// The spirometer set-up's record mapping, the syringe-stroke calibrations and the flow-head
// calibration file.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include "compute/SpirometerExtra.h"
#include "compute/StoredRunner.h"
#include "model/CCompChannelSettings.h"
#include "setup/FlowCalFile.h"
#include "setup/SpiroSetupRecord.h"
#include "setup/StrokeCalibration.h"
#include "support/TestSupport.h"

using testsupport::U;

namespace {

// ---- File helpers

std::string WrittenCurve(double step, const std::vector<double>& values)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(flowcal::WriteFlowCal(out, step, values, values.size()));
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

flowcal::FlowCalCurve ReadCurve(const std::string& text)
{
    wxMemoryInputStream in(text.data(), text.size());
    flowcal::FlowCalCurve curve;
    flowcal::ReadFlowCal(in, curve);
    return curve;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// ---- Flow helpers

constexpr double kSpiroPi = 3.14159265358979323846;

// `rest` seconds of zero flow, then `strokes` half-sine strokes of `seconds` each with peak
// `peak`, alternating in sign (or all positive), each followed by `gap` seconds of zero flow.
std::vector<double> Strokes(double speed, double rest, int strokes, double seconds, double peak, double gap,
                            bool alternate = true)
{
    std::vector<double> x(static_cast<size_t>(rest * speed), 0.0);
    for (int k = 0; k < strokes; ++k) {
        const int n = static_cast<int>(seconds * speed);
        const double sign = alternate && k % 2 ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i)
            x.push_back(sign * peak * std::sin(kSpiroPi * (i + 0.5) / n));
        x.insert(x.end(), static_cast<size_t>(gap * speed), 0.0);
    }
    return x;
}

CCompChannelSettings Spiro(int sub, std::vector<double> extra)
{
    CCompChannelSettings s;
    s.m_fn_type = 4;
    s.m_sub_fn_type = sub;
    s.m_param[0] = 100.0;
    s.m_param[1] = -1.0;
    s.m_param[2] = 0.0;
    s.m_param[3] = 5.0;
    s.m_param[4] = 0.45;
    s.m_extra_param = std::move(extra);
    return s;
}

} // namespace

// ---------------------------------------------------------------- the file

TEST(FlowCalFile, WritesTheTextAndReadsItBack)
{
    const std::string text = WrittenCurve(0.005, {1.5, 2.0});
    EXPECT_EQ(text, "FLOW_CAL_VERSION:2\nFLOW_CAL_STEP_VOLTAGE, 0.0050000000000000\n"
                    "FLOW_CAL_CONDUCTANCE_VCTR, 1.5000000000000000, 2.0000000000000000, \nEND_FLOW_CAL_FILE\n");
    const flowcal::FlowCalCurve back = ReadCurve(text);
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.step, 0.005);
    EXPECT_EQ(back.values, (std::vector<double>{1.5, 2.0}));

    EXPECT_EQ(WrittenCurve(0.005, {}),
              "FLOW_CAL_VERSION:2\nFLOW_CAL_STEP_VOLTAGE, 0.0050000000000000\nEND_FLOW_CAL_FILE\n");
    // Only the first `count` values.
    wxMemoryOutputStream out;
    flowcal::WriteFlowCal(out, 0.5, {1.0, 2.0, 3.0}, 1);
    EXPECT_EQ(ReadCurve(std::string(static_cast<const char*>(out.GetOutputStreamBuffer()->GetBufferStart()),
                                    out.GetSize()))
                  .values,
              std::vector<double>{1.0});
}

TEST(FlowCalFile, ReadsLinesAsTheyCome)
{
    struct Case
    {
        const char* text;
        int version;
        double step;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"FLOW_CAL_STEP_VOLTAGE, 0.5\nEND_FLOW_CAL_FILE\n", 1, 0.5, {}},
        {"FLOW_CAL_VERSION:3\nFLOW_CAL_STEP_VOLTAGE, 0.5\n", 1, 0.5, {}},
        {"FLOW_CAL_VERSION:25\nFLOW_CAL_STEP_VOLTAGE, 0.5\n", 2, 0.5, {}},
        // Two step lines: the last readable one.
        {"FLOW_CAL_STEP_VOLTAGE, 0.5\nFLOW_CAL_STEP_VOLTAGE, 0.25\nFLOW_CAL_STEP_VOLTAGE, x\n", 1, 0.25, {}},
        {"FLOW_CAL_STEP_VOLTAGE,5e-3\n", 1, 0.005, {}},
        // Values over two keyed lines; lines without a key between them are ignored.
        {"FLOW_CAL_CONDUCTANCE_VCTR, 1, 2, \nnoise, 7, 8\nFLOW_CAL_CONDUCTANCE_VCTR, 3, \n", 1, -1.0, {1, 2, 3}},
        // A decimal comma splits a value; a trailing blank or a text is no number; empty items count.
        {"FLOW_CAL_CONDUCTANCE_VCTR, 1,5, 2.5 , abc,,4\n", 1, -1.0, {1, 5, 4}},
        // CR-only line ends, no END line; reading stops at END.
        {"FLOW_CAL_VERSION:2\rFLOW_CAL_STEP_VOLTAGE, 2\rFLOW_CAL_CONDUCTANCE_VCTR, 9", 2, 2.0, {9}},
        {"FLOW_CAL_STEP_VOLTAGE, 2\r\nEND_FLOW_CAL_FILE\r\nFLOW_CAL_CONDUCTANCE_VCTR, 9\r\n", 1, 2.0, {}},
        // Values that are no finite number weigh nothing.
        {"FLOW_CAL_CONDUCTANCE_VCTR, 1e999, -1e999, 3\n", 1, -1.0, {3}},
        {"", 1, -1.0, {}},
    };
    const auto check = [&](const char* where) {
        for (const Case& c : cases) {
            const flowcal::FlowCalCurve curve = ReadCurve(c.text);
            EXPECT_EQ(curve.version, c.version) << where << ": " << c.text;
            EXPECT_DOUBLE_EQ(curve.step, c.step) << where << ": " << c.text;
            EXPECT_EQ(curve.values, c.values) << where << ": " << c.text;
        }
    };
    check("C locale");
    testsupport::CommaLocale comma;
    if (comma.Active())
        check("comma locale");
}

TEST(FlowCalFile, LoadingTakesOnlyAUsableCurve)
{
    testsupport::TempDir dir;
    const std::string good = dir.File("head.tvxfcd");
    ASSERT_TRUE(flowcal::SaveFlowCalFile(U(dir.File("head.txt")), 0.005, {1.5, 2.0}, 2));
    EXPECT_EQ(flowcal::CurveName(U(good)), wxT("head"));

    flowcal::FlowCalCurve curve;
    ASSERT_EQ(flowcal::LoadFlowCalFile(U(good), curve), flowcal::LoadResult::Loaded);
    EXPECT_EQ(curve.values, (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(curve.version, 2);

    // Every refusal leaves the curve as it was.
    const flowcal::FlowCalCurve before = curve;
    struct Case
    {
        const char* name;
        std::string bytes;
        flowcal::LoadResult result;
    };
    const std::string values = "FLOW_CAL_CONDUCTANCE_VCTR, 1, \n";
    std::string many = "FLOW_CAL_STEP_VOLTAGE, 0.1\nFLOW_CAL_CONDUCTANCE_VCTR, ";
    for (int i = 0; i < 1000000; ++i)
        many += "1, ";
    const Case cases[] = {
        {"upper.TVXFCD", testsupport::ReadAll(good), flowcal::LoadResult::WrongExtension},
        {"nostep.tvxfcd", values, flowcal::LoadResult::NoStep},
        {"zero.tvxfcd", "FLOW_CAL_STEP_VOLTAGE, 0\n" + values, flowcal::LoadResult::NoStep},
        {"negative.tvxfcd", "FLOW_CAL_STEP_VOLTAGE, -0.005\n" + values, flowcal::LoadResult::NoStep},
        {"nan.tvxfcd", "FLOW_CAL_STEP_VOLTAGE, nan\n" + values, flowcal::LoadResult::NoStep},
        {"inf.tvxfcd", "FLOW_CAL_STEP_VOLTAGE, 1e999\n" + values, flowcal::LoadResult::NoStep},
        {"novalues.tvxfcd", "FLOW_CAL_STEP_VOLTAGE, 0.005\nEND_FLOW_CAL_FILE\n", flowcal::LoadResult::NoValues},
        {"binary.tvxfcd", std::string("\0\x04\xff\xfe,\x01\n\r", 8) + std::string(100000, '\xff'),
         flowcal::LoadResult::NoStep},
        {"longline.tvxfcd", std::string(8 << 20, 'x'), flowcal::LoadResult::NoStep},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File(c.name), c.bytes);
        EXPECT_EQ(flowcal::LoadFlowCalFile(U(dir.File(c.name)), curve), c.result) << c.name;
        EXPECT_EQ(curve.values, before.values) << c.name;
        EXPECT_EQ(curve.step, before.step) << c.name;
    }
    EXPECT_EQ(flowcal::LoadFlowCalFile(U(dir.File("missing.tvxfcd")), curve), flowcal::LoadResult::Unreadable);

    WriteFile(dir.File("many.tvxfcd"), many);
    ASSERT_EQ(flowcal::LoadFlowCalFile(U(dir.File("many.tvxfcd")), curve), flowcal::LoadResult::Loaded);
    EXPECT_EQ(curve.values.size(), 1000000u);
    EXPECT_EQ(curve.version, 1);

    // A folder that does not exist cannot be written.
    EXPECT_FALSE(flowcal::SaveFlowCalFile(U(dir.File("none/head.tvxfcd")), 0.005, {1.0}, 1));
}

// ---------------------------------------------------------------- the record

TEST(SpiroSetupRecord, NewChannelsOpenAndStoreTheirDefaults)
{
    struct Case
    {
        int sub;
        std::vector<double> extra;
        int flow_head;
        const char* exhaled;
        std::vector<double> stored;
    };
    const Case cases[] = {
        {2, {760, 0, 0, 0}, 0, "29", {760, 0, 0, 0, 29, 60, 0}},
        {7, {760, 0, 0, 0}, 0, "29", {760, 0, 0, 0, 29, 60, 0}},
        {8, {760, 0, 0, 1}, 1, "25", {760, 25, 23.8, 1, 25, 50, 0}},
        {0, {760, 0, 0, 2}, 2, "29", {760, 0, 0, 2, 0, 50, 0}},
        {1, {760, 0, 0, 0, 0, 0, 1}, 0, "29", {760, 0, 0, 0, 0, 50, 1}},
    };
    for (const Case& c : cases) {
        CCompChannelSettings record = Spiro(c.sub, c.extra);
        const spirosetup::SpiroFields f = spirosetup::FillFields(record, c.sub);
        EXPECT_EQ(f.flow_head, c.flow_head) << c.sub;
        EXPECT_EQ(f.reset_type, 0);
        // No reset keeps no value; sub-function 8 has no reset row and leaves it.
        EXPECT_EQ(record.m_param[1], c.sub == 8 ? -1.0 : 0.0) << c.sub;
        EXPECT_EQ(f.baseline, wxT("5.000000"));
        EXPECT_EQ(f.calibration, wxT("0.450000"));
        EXPECT_EQ(f.exhaled, U(c.exhaled)) << c.sub;
        if (spirosetup::HasPressure(c.sub)) {
            EXPECT_EQ(f.pressure, wxT("760.000000"));
            EXPECT_EQ(f.inhaled, wxT("0.000000"));
            EXPECT_EQ(f.humidity, wxT("60"));
        }
        spirosetup::StoreFields(f, c.sub, record);
        EXPECT_EQ(record.m_extra_param, c.stored) << c.sub;
        EXPECT_EQ(record.m_param[4], 0.45);
        EXPECT_EQ(record.m_param[3], 5.0);
        EXPECT_EQ(record.m_fn_str, wxString());
    }
}

TEST(SpiroSetupRecord, HumidityAndVapourPressure)
{
    // OK: the vapour pressure of the whole degree, 15 to 40 degrees.
    EXPECT_NEAR(spirosetup::VapourPressure(40.9, 60.0), 33.18, 1e-12);
    EXPECT_EQ(spirosetup::VapourPressure(41.0, 60.0), 0.0);
    EXPECT_EQ(spirosetup::VapourPressure(14.9, 60.0), 0.0);
    EXPECT_EQ(spirosetup::VapourPressure(std::nan(""), 60.0), 0.0);
    EXPECT_EQ(spirosetup::SaturatedVapourPressure(25.0), 23.8);
    EXPECT_EQ(spirosetup::SaturatedVapourPressure(40.5), 0.0);

    // A record of 3 to 5 values gets its humidity back from the vapour pressure, up to 40 degrees,
    // so that OK without edits keeps the record.
    for (double t : {15.0, 22.0, 35.0, 40.0}) {
        const double vapour = spirosetup::VapourPressure(t, 40.0);
        CCompChannelSettings record = Spiro(2, {740, t, vapour, 0, 30});
        const spirosetup::SpiroFields f = spirosetup::FillFields(record, 2);
        EXPECT_EQ(f.humidity, wxT("40")) << t;
        spirosetup::StoreFields(f, 2, record);
        EXPECT_NEAR(record.m_extra_param[spiroextra::VAPOUR], vapour, 1e-9) << t;
    }
    CCompChannelSettings cold = Spiro(2, {740, 10, 5});
    EXPECT_EQ(spirosetup::FillFields(cold, 2).humidity, wxT("60"));
    CCompChannelSettings wet = Spiro(2, {740, 20, 30});
    EXPECT_EQ(spirosetup::FillFields(wet, 2).humidity, wxT("100"));
    CCompChannelSettings few = Spiro(2, {740});
    const spirosetup::SpiroFields f = spirosetup::FillFields(few, 2);
    EXPECT_EQ(f.pressure, wxT("760.000000"));
    EXPECT_EQ(f.exhaled, wxT("0.000000"));
    EXPECT_EQ(f.humidity, wxT("50"));

    // Under a comma locale the fields show decimal points and read back unchanged.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    CCompChannelSettings decimals = Spiro(2, {741.5, 22.5, 12.0, 0, 30.25, 45.5});
    decimals.m_param[4] = 0.4125;
    const spirosetup::SpiroFields shown = spirosetup::FillFields(decimals, 2);
    EXPECT_EQ(shown.pressure, wxT("741.500000"));
    EXPECT_EQ(shown.humidity, wxT("45.5"));
    spirosetup::StoreFields(shown, 2, decimals);
    EXPECT_EQ(decimals.m_extra_param[spiroextra::PRESSURE], 741.5);
    EXPECT_EQ(decimals.m_extra_param[spiroextra::INHALED_TEMP], 22.5);
    EXPECT_EQ(decimals.m_extra_param[spiroextra::EXHALED_TEMP], 30.25);
    EXPECT_EQ(decimals.m_extra_param[spiroextra::HUMIDITY], 45.5);
    EXPECT_EQ(decimals.m_param[4], 0.4125);
}

TEST(SpiroSetupRecord, ResetTypesAndOutOfRangeValues)
{
    struct Case
    {
        double type;
        double value_after_fill;
        int shown;
    };
    const Case cases[] = {{0, 0, 0}, {1, 2.5, 1}, {2, 0, 2}, {3, 2.5, 3}, {5, 0, 0}, {4, 2.5, 0},
                          {-7, 2.5, 0}, {std::nan(""), 2.5, 0}, {1e300, 2.5, 0}};
    for (const Case& c : cases) {
        CCompChannelSettings record = Spiro(1, {});
        record.m_param[1] = 2.5;
        record.m_param[2] = c.type;
        const spirosetup::SpiroFields f = spirosetup::FillFields(record, 1);
        EXPECT_EQ(record.m_param[1], c.value_after_fill) << c.type;
        EXPECT_EQ(f.reset_type, c.shown) << c.type;
        spirosetup::StoreFields(f, 1, record);
        EXPECT_EQ(record.m_param[2], c.shown);
        EXPECT_EQ(record.m_param[1], spirosetup::ResetUsesValue(c.shown) ? 2.5 : 0.0);
    }
    // Sub-function 8 has no reset: its type becomes 0 at once, the value stays.
    CCompChannelSettings chamber = Spiro(8, {});
    chamber.m_param[1] = 3.0;
    chamber.m_param[2] = 1.0;
    spirosetup::FillFields(chamber, 8);
    EXPECT_EQ(chamber.m_param[2], 0.0);
    EXPECT_EQ(chamber.m_param[1], 3.0);

    // Flow-head types and baseline modes outside their lists show the first entry.
    for (double type : {4.0, -1.0, std::nan(""), 1e300}) {
        CCompChannelSettings record = Spiro(1, {760, 0, 0, type, 0, 50, type});
        const spirosetup::SpiroFields f = spirosetup::FillFields(record, 1);
        EXPECT_EQ(f.flow_head, 0) << type;
        EXPECT_EQ(f.baseline_mode, 0) << type;
    }
}

// Junk in a field is refused with a message naming the field, and storing keeps the value stored
// before: the metabolic report never reads a pressure of 0 mmHg that nobody typed.
TEST(SpiroSetupRecord, FieldsThatAreNoNumberAreRefusedAndKeepTheStoredValue)
{
    for (const char* junk : {"abc", "", "1e999", "inf", "2.5 mmHg"}) {
        SCOPED_TRACE(junk);
        CCompChannelSettings record = Spiro(2, {745, 21, 10, 0, 29, 60, 0});
        record.m_param[4] = 0.45;
        spirosetup::SpiroFields f = spirosetup::FillFields(record, 2);
        EXPECT_EQ(spirosetup::FieldRefusal(f, 2), wxString());
        f.pressure = U(junk);
        const std::string shown = *junk ? std::string("\"") + junk + "\" is not one." : "the field was left empty.";
        EXPECT_EQ(spirosetup::FieldRefusal(f, 2).utf8_string().rfind("\"Atmospheric Pressure\" needs a number; " + shown, 0), 0u)
            << spirosetup::FieldRefusal(f, 2);
        f.calibration = U(junk);
        // The first field of the dialog is named first.
        EXPECT_EQ(spirosetup::FieldRefusal(f, 2).utf8_string().rfind("\"Spirometer Calibration : 1 Liter\"", 0), 0u);
        spirosetup::StoreFields(f, 2, record);
        EXPECT_EQ(record.m_extra_param[spiroextra::PRESSURE], 745.0);
        EXPECT_EQ(record.m_param[4], 0.45);
        // A field the dialog hides is not read: the calibrated flow head has no "1 Liter =".
        f.pressure = wxT("750");
        f.flow_head = spiroextra::CALIBRATED_HEAD;
        EXPECT_EQ(spirosetup::FieldRefusal(f, 2), wxString());
    }
    // Under a comma locale "740,5" is a pressure.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    CCompChannelSettings record = Spiro(2, {745, 21, 10, 0, 29, 60, 0});
    spirosetup::SpiroFields f = spirosetup::FillFields(record, 2);
    f.pressure = wxT("740,5");
    EXPECT_EQ(spirosetup::FieldRefusal(f, 2), wxString());
    spirosetup::StoreFields(f, 2, record);
    EXPECT_EQ(record.m_extra_param[spiroextra::PRESSURE], 740.5);
}

TEST(SpiroSetupRecord, CalibratedCurvesOfAnyLengthSurviveReopening)
{
    for (size_t n : {0u, 1u, 100u, 101u, 3000u}) {
        CCompChannelSettings record = Spiro(1, {});
        spirosetup::SpiroFields f = spirosetup::FillFields(record, 1);
        f.flow_head = 3;
        f.curve.name = wxT("head");
        f.curve.step = 0.005;
        f.curve.version = 2;
        f.curve.gain = 1.25;
        for (size_t i = 0; i < n; ++i)
            f.curve.values.push_back(0.1 * static_cast<double>(i));
        spirosetup::StoreFields(f, 1, record);
        ASSERT_EQ(record.m_extra_param.size(), 13 + n);
        EXPECT_EQ(record.m_fn_str, wxT("head"));
        EXPECT_EQ(record.m_extra_param[spiroextra::CURVE_GAIN], 1.25);
        EXPECT_EQ(record.m_extra_param[12], 1.0);
        const std::vector<double> stored = record.m_extra_param;

        const spirosetup::SpiroFields again = spirosetup::FillFields(record, 1);
        EXPECT_EQ(again.curve.name, wxT("head"));
        spirosetup::StoreFields(again, 1, record);
        EXPECT_EQ(record.m_extra_param, stored) << n;
    }
    // The default expression names no curve.
    CCompChannelSettings fresh = Spiro(1, {});
    fresh.m_fn_str = wxT("A");
    EXPECT_EQ(spirosetup::FillFields(fresh, 1).curve.name, wxString());
}

// ---------------------------------------------------------------- the syringe calibrations

TEST(StrokeCalibration, SmoothingIsTheMovingMean)
{
    std::vector<double> d(5000);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = std::sin(0.01 * static_cast<double>(i)) * 3.0 + (i % 7 == 0 ? 1e3 : 0.0);
    const int h = 30;
    const std::vector<double> s = strokecal::Smooth(d, h);
    for (int j = 0; j < static_cast<int>(d.size()); ++j) {
        double direct = d[static_cast<size_t>(j)];
        if (j >= h && j < static_cast<int>(d.size()) - h) {
            direct = 0.0;
            for (int i = j - h; i <= j + h; ++i)
                direct += d[static_cast<size_t>(i)];
            direct /= 2 * h + 1;
        }
        ASSERT_NEAR(s[static_cast<size_t>(j)], direct, 1e-9) << j;
    }
    // Too few points to smooth: unchanged.
    const std::vector<double> few = {1, 2, 3};
    EXPECT_EQ(strokecal::Smooth(few, 1), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(strokecal::Smooth(few, 2), few);
    EXPECT_EQ(strokecal::SmoothingHalfWidth(10000.0), 300);
}

TEST(StrokeCalibration, FixedHeadFieldValues)
{
    double field = -1.0;
    // No stroke: the mean is the volume itself.
    const double expected[] = {0.165, 0.605, 0.5698};
    for (int type = 0; type < 3; ++type) {
        ASSERT_TRUE(strokecal::FixedHeadCalibration({}, 100.0, 1.0, type, field));
        EXPECT_EQ(wxString::Format(wxT("%f"), field), wxString::Format(wxT("%f"), expected[type])) << type;
    }
    // Strokes and a volume that is not a number above 0: refused, the field stays (it would be
    // (1.3 - 0) / 2 * 1.1 = 0.715 from k = 0).
    const std::vector<double> d = Strokes(100.0, 1.0, 3, 1.0, 0.3, 1.0);
    for (const double volume : {0.0, -1.0, std::nan("")})
        for (int type = 0; type < 3; ++type) {
            field = 7.0;
            EXPECT_FALSE(strokecal::FixedHeadCalibration(d, 100.0, volume, type, field));
            EXPECT_EQ(field, 7.0);
        }
    std::vector<double> conductance(101, 0.5);
    double gain = 3.0;
    EXPECT_EQ(strokecal::CurveGain(d, 100.0, 0.0, 0.005, conductance, gain), strokecal::CurveResult::NoVolume);
    EXPECT_EQ(gain, 3.0);
    EXPECT_EQ(conductance, std::vector<double>(101, 0.5));
    // No stroke and no volume: 0 / 0 leaves the field.
    field = 7.0;
    EXPECT_FALSE(strokecal::FixedHeadCalibration({}, 100.0, 0.0, 0, field));
    EXPECT_EQ(field, 7.0);
}

TEST(StrokeCalibration, DetectorDirectionsAndShortStrokes)
{
    using End = strokecal::CStrokeDetector::End;
    // Negative excursion below half the positive one: positive strokes only; and the reverse.
    strokecal::CStrokeDetector up(1.0, -0.4, 2.0, 0);
    EXPECT_TRUE(up.PositiveAllowed());
    EXPECT_FALSE(up.NegativeAllowed());
    strokecal::CStrokeDetector down(0.4, -1.0, 2.0, 0);
    EXPECT_FALSE(down.PositiveAllowed());
    EXPECT_TRUE(down.NegativeAllowed());
    strokecal::CStrokeDetector both(1.0, -0.6, 2.0, 0);
    EXPECT_TRUE(both.PositiveAllowed() && both.NegativeAllowed());
    strokecal::CStrokeDetector flat(0.0, 0.0, 2.0, 0);
    EXPECT_TRUE(flat.PositiveAllowed() && flat.NegativeAllowed());
    strokecal::CStrokeDetector wide(1.0, -0.3, 4.0, 0);
    EXPECT_TRUE(wide.NegativeAllowed());

    // A stroke of L or fewer points after the last end is not counted but moves the last end.
    strokecal::CStrokeDetector detector(1.0, -1.0, 2.0, 3);
    const double v[] = {0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0};
    std::vector<End> ends;
    for (int j = 0; j < 13; ++j)
        ends.push_back(detector.Next(j, v[j]));
    EXPECT_EQ(ends[3], End::Short);   // 3 - 0 = 3 points: not more than L
    EXPECT_EQ(ends[7], End::Counted); // 7 - 3 = 4
    EXPECT_EQ(ends[12], End::Counted);

    // In the calibration: only the positive strokes of a mostly positive selection count.
    const double speed = 100.0;
    std::vector<double> d = Strokes(speed, 1.0, 2, 1.0, 1.0, 0.5, false);
    const std::vector<double> dip = Strokes(speed, 0.0, 1, 1.0, -0.4, 0.5, false);
    d.insert(d.end(), dip.begin(), dip.end());
    double with_dip = 0.0;
    double without = 0.0;
    ASSERT_TRUE(strokecal::FixedHeadCalibration(d, speed, 1.0, 0, with_dip));
    ASSERT_TRUE(strokecal::FixedHeadCalibration(Strokes(speed, 1.0, 2, 1.0, 1.0, 0.5, false), speed, 1.0, 0,
                                                without));
    EXPECT_EQ(with_dip, without);
}

TEST(StrokeCalibration, FixedHeadCalibrationMakesTheEvaluatorMeasureTheSyringe)
{
    // 1 L strokes at 1000 samples per second, after 5 s without flow.
    const double speed = 1000.0;
    std::vector<double> flow = Strokes(speed, 5.0, 6, 1.2, 0.35, 0.8);
    double field = 0.0;
    std::vector<double> d(flow.begin() + 4000, flow.end());
    ASSERT_TRUE(strokecal::FixedHeadCalibration(d, speed, 1.0, 0, field));

    CCompChannelSettings record = Spiro(1, {760, 0, 0, 0});
    record.m_raw_ch[0] = 0;
    record.m_param[0] = speed;
    spirosetup::SpiroFields f = spirosetup::FillFields(record, 1);
    f.calibration = wxString::Format(wxT("%f"), field);
    spirosetup::StoreFields(f, 1, record);

    std::deque<float> source(flow.begin(), flow.end());
    const std::deque<float> volume = computetest::RunStored(record, speed, {{0, source}}).out;
    ASSERT_EQ(volume.size(), flow.size());
    // After each stroke the volume has moved by 1 L, up and down in turn.
    const int stroke = static_cast<int>(1.2 * speed);
    const int period = static_cast<int>(2.0 * speed);
    double previous = volume[static_cast<size_t>(5 * speed - 1)];
    for (int k = 0; k < 6; ++k) {
        const double now = volume[static_cast<size_t>(5 * speed + k * period + stroke + 100)];
        EXPECT_NEAR(std::fabs(now - previous), 1.0, 0.01) << k;
        EXPECT_EQ(now > previous, k % 2 == 0) << k;
        previous = now;
    }
}

TEST(StrokeCalibration, CurveGainAndExtension)
{
    const double speed = 100.0;
    const std::vector<double> d = Strokes(speed, 0.5, 3, 1.0, 0.02, 0.5, false);
    std::vector<double> conductance;
    double gain = 5.0;
    EXPECT_EQ(strokecal::CurveGain(d, speed, 1.0, 0.005, conductance, gain), strokecal::CurveResult::NoCurve);
    EXPECT_EQ(gain, 5.0);

    // Every level weighs 1: gain = V x speed / mean stroke sum of the levels.
    conductance.assign(10, 1.0);
    ASSERT_EQ(strokecal::CurveGain(d, speed, 2.0, 0.005, conductance, gain), strokecal::CurveResult::Done);
    const std::vector<double> s = strokecal::Smooth(d, strokecal::SmoothingHalfWidth(speed));
    double sum = 0.0;
    for (double v : s)
        sum += static_cast<int>(std::fabs(v / 0.005));
    EXPECT_NEAR(gain, 2.0 * speed / (sum / 3.0), 1e-9 * gain);
    EXPECT_EQ(conductance.size(), 10u);

    // The first level beyond the curve (level 2) extends it by copies of the last value to ten
    // levels beyond.
    conductance = {1.0, 2.0};
    ASSERT_EQ(strokecal::CurveGain(d, speed, 2.0, 0.005, conductance, gain), strokecal::CurveResult::Done);
    EXPECT_EQ(conductance.size(), 12u);
    EXPECT_EQ(conductance[1], 2.0);
    EXPECT_EQ(conductance.back(), 2.0);

    // A tiny step would need a huge curve: it stops at the bound.
    conductance = {1.0};
    ASSERT_EQ(strokecal::CurveGain(d, speed, 2.0, 1e-300, conductance, gain), strokecal::CurveResult::Done);
    EXPECT_EQ(conductance.size(), static_cast<size_t>(strokecal::MAX_CURVE_LEVELS));
    EXPECT_EQ(strokecal::CurveGain({}, speed, 0.0, 0.005, conductance, gain), strokecal::CurveResult::NoVolume);
    EXPECT_EQ(strokecal::CurveGain(d, speed, 2.0, 0.0, conductance, gain), strokecal::CurveResult::NoCurve);
    // No stroke: the mean is the volume, the gain the speed.
    ASSERT_EQ(strokecal::CurveGain({}, speed, 2.0, 0.005, conductance, gain), strokecal::CurveResult::Done);
    EXPECT_EQ(gain, speed);
}

// ---------------------------------------------------------------- the flow-head calibration

TEST(FlowHeadCalibration, FirstPassAndRefinement)
{
    const double speed = 100.0;
    // Square strokes of 1 s at level 20 (0.1 V): the stroke sum is 100 x 20.
    std::vector<double> x(200, 0.0);
    const auto stroke = [&](double level, int sign) {
        x.insert(x.end(), 100, sign * (level + 0.5) * strokecal::STEP);
        x.insert(x.end(), 100, 0.0);
    };
    stroke(20, 1);
    stroke(20, 1);
    const int n = static_cast<int>(x.size());
    strokecal::FlowHeadResult r = strokecal::CalibrateFlowHead(x, 0, n, speed, 1.0, 3.0);
    ASSERT_EQ(r.strokes, 2);
    // G0 = V x speed / the levels summed over a stroke (100 points at level 20, edges smoothed).
    EXPECT_NEAR(r.g0, 300.0 / (100.0 * 20.0), 0.02 * r.g0);
    // Identical strokes change no level: the flat curve of G0 over all levels.
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.count, strokecal::LEVELS);
    EXPECT_EQ(r.fitted, std::vector<double>(static_cast<size_t>(strokecal::LEVELS), r.g0));

    // Two strokes on different levels, 100 points at level 20 and 55 at level 40: each accepted
    // stroke multiplies the levels it visited by its ratio V x speed / (G0 x its level sum).
    x.assign(200, 0.0);
    const size_t first = x.size();
    x.insert(x.end(), 100, 20.5 * strokecal::STEP);
    x.insert(x.end(), 100, 0.0);
    const size_t second = x.size();
    x.insert(x.end(), 55, 40.5 * strokecal::STEP);
    x.insert(x.end(), 100, 0.0);
    const std::vector<double> smooth = strokecal::Smooth(x, strokecal::SmoothingHalfWidth(speed));
    const auto level_sum = [&](size_t from, size_t to) {
        double sum = 0.0;
        for (size_t j = from; j < to; ++j)
            sum += static_cast<int>(std::fabs(smooth[j] / strokecal::STEP));
        return sum;
    };
    const double a = level_sum(first - 10, first + 110);
    const double b = level_sum(second - 10, second + 65);
    const double vs = 3.0 * speed;
    const double g0 = (vs / a + vs / b) / 2.0;
    r = strokecal::CalibrateFlowHead(x, 0, static_cast<int>(x.size()), speed, 1.0, 3.0);
    ASSERT_EQ(r.strokes, 2);
    EXPECT_NEAR(r.g0, g0, 1e-12 * g0);
    EXPECT_NEAR(r.raw[20], g0 * vs / (g0 * a), 1e-9 * g0);
    EXPECT_NEAR(r.raw[40], g0 * vs / (g0 * b), 1e-9 * g0);
    EXPECT_NE(r.raw[20], r.g0);
    // Levels no stroke visited keep G0 in G; above the last changed level F repeats F[last - 1].
    EXPECT_EQ(r.raw[41], r.g0);
    EXPECT_EQ(r.raw[500], r.g0);
    EXPECT_EQ(r.last, 40);
    EXPECT_EQ(r.count, 40);
    EXPECT_EQ(r.fitted[1000], r.fitted[39]);
    EXPECT_EQ(r.fitted[40], r.fitted[39]);
    const strokecal::FlowHeadDisplay display = strokecal::DisplayOf(r);
    EXPECT_DOUBLE_EQ(display.xmax, strokecal::STEP * 40);
    EXPECT_EQ(display.x.size(), static_cast<size_t>(strokecal::LEVELS));
    EXPECT_DOUBLE_EQ(display.ymax, 100.0 * std::max(r.raw[20], r.raw[39]));
}

TEST(FlowHeadCalibration, StrokesOutsideTheBandChangeNothingAndNoStrokesGiveNothing)
{
    const double speed = 100.0;
    std::vector<double> x(200, 0.0);
    const auto stroke = [&](double level, int points) {
        x.insert(x.end(), static_cast<size_t>(points), (level + 0.5) * strokecal::STEP);
        x.insert(x.end(), 100, 0.0);
    };
    // Two strokes far apart in size: both ratios lie outside 0.9 to 1.1.
    stroke(10, 100);
    stroke(10, 300);
    strokecal::FlowHeadResult r = strokecal::CalibrateFlowHead(x, 0, static_cast<int>(x.size()), speed, 1.0, 3.0);
    ASSERT_EQ(r.strokes, 2);
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.raw, std::vector<double>(static_cast<size_t>(strokecal::LEVELS), r.g0));

    // No stroke: nothing to save.
    r = strokecal::CalibrateFlowHead(std::vector<double>(500, 1.0), 0, 500, speed, 1.0, 3.0);
    EXPECT_EQ(r.strokes, 0);
    // Cursors beyond the data, swapped, or on the last point: no reading outside.
    r = strokecal::CalibrateFlowHead(x, 5000, -20, speed, 1.0, 3.0);
    EXPECT_EQ(r.strokes, 2);
    r = strokecal::CalibrateFlowHead(x, static_cast<int>(x.size()), static_cast<int>(x.size()), speed, 0.0, 3.0);
    EXPECT_EQ(r.strokes, 0);
    // Levels far beyond the tables count as the last level.
    std::vector<double> big(300, 0.0);
    big.insert(big.end(), 100, 10.0);
    big.insert(big.end(), 100, 0.0);
    big.insert(big.end(), 100, 10.0);
    big.insert(big.end(), 100, 0.0);
    r = strokecal::CalibrateFlowHead(big, 0, static_cast<int>(big.size()), speed, 1.0, 3.0);
    EXPECT_EQ(r.strokes, 2);
    EXPECT_TRUE(std::isfinite(r.g0));
}
