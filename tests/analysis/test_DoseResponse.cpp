#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "analysis/CDRConcentrationTable.h"
#include "analysis/CDRResults.h"
#include "analysis/CHillFit.h"
#include "common/NumberText.h"
#include "support/TestNoise.h"

#include <gsl/gsl_cdf.h>

namespace {

CDoseResponseData Selection(double conc, double baseline, double response, std::vector<double> trace = {},
                            double rate = 100.0)
{
    CDoseResponseData record;
    record.m_concentration = conc;
    record.m_baseline = baseline;
    record.m_response = response;
    record.m_data = std::move(trace);
    record.m_sample_rate = rate;
    return record;
}

std::vector<DRTableRow> Rows(std::initializer_list<const char*> values)
{
    std::vector<DRTableRow> rows;
    for (const char* v : values)
        rows.push_back({wxString::FromUTF8(v), wxString::Format("L%zu", rows.size()), *wxBLUE});
    return rows;
}

} // namespace

TEST(HillFit, FitsBackTheCurveTheDataCameFrom)
{
    const CHillFit::Params truth{1.0, 100.0, 0.0, 1.0};
    std::vector<double> x, y;
    for (double c : {0.01, 0.1, 1.0, 10.0, 100.0, 1000.0}) {
        x.push_back(std::log10(c));
        y.push_back(HillEquation(std::log10(c), truth.data()));
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const CHillFit::Outcome outcome = CHillFit::Fit(x, y, CHillFit::AutomaticGuesses(x, y));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(outcome.fitted) << outcome.status;
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
        EXPECT_NEAR(outcome.params[k], truth[k], 1e-6) << k;
    EXPECT_LE(outcome.result.evaluations, LMControl::Defaults(4).max_evaluations);
}

TEST(HillFit, GuessesAndRefusals)
{
    // LogEC50: the response 5, half-way between 1 and 9, lies 3/6 of the way from x 0 to x 1.
    const CHillFit::Params g = CHillFit::AutomaticGuesses({-1, 0, 1, 2}, {1, 2, 8, 9});
    EXPECT_EQ(g, (CHillFit::Params{1, 9, 1, 0.5}));
    // The same points in another order, and falling: the slope starts at -1.
    EXPECT_EQ(CHillFit::AutomaticGuesses({1, -1, 2, 0}, {8, 1, 9, 2}), g);
    EXPECT_EQ(CHillFit::AutomaticGuesses({-1, 0, 1, 2}, {9, 8, 2, 1}), (CHillFit::Params{-1, 9, 1, 0.5}));

    // Three points, and four of which one is not finite, are not fitted; the guesses stay.
    for (const auto& y : {std::vector<double>{1, 2, 3}, std::vector<double>{1, 2, NAN, 9}}) {
        const CHillFit::Outcome outcome = CHillFit::Fit({-1, 0, 1, 2}, y, g);
        EXPECT_FALSE(outcome.fitted);
        EXPECT_EQ(outcome.params, g);
        EXPECT_TRUE(outcome.status.Contains("4")) << outcome.status;
    }

    // The curve-fit layer refuses fewer data than parameters without touching them.
    std::vector<double> p{1, 2, 3};
    const LMResult refused = CLevenbergMarquardtFit::CurveFit(
        p, {1, 2}, {1, 2}, [](double x, const double* q) { return q[0] * x; }, LMControl::Defaults(3));
    EXPECT_EQ(refused.status, LMResult::ImproperInput);
    EXPECT_EQ(p, (std::vector<double>{1, 2, 3}));
}

TEST(HillFit, CurveHasHundredPointsEndingAStepShort)
{
    const auto curve = CHillFit::Curve({1, 100, 0, 1}, -1.0, 3.0);
    ASSERT_EQ(curve.size(), 100u);
    EXPECT_DOUBLE_EQ(curve.front()[0], -1.0);
    EXPECT_DOUBLE_EQ(curve.back()[0], 3.0 - 0.04);
}

TEST(DRConcentrationTable, ZeroRuleAndSkippedCells)
{
    struct Case
    {
        std::vector<DRTableRow> rows;
        std::vector<double> values;
        std::vector<wxString> texts;
    };
    const Case cases[] = {
        {Rows({"0", "0.1", "1", "10", ""}), {0.001, 0.1, 1, 10}, {"0", "0.1", "1", "10"}},
        // Of two zeros only the later one is replaced.
        {Rows({"0", "5", "0"}), {0, 5, 0.05}, {"0", "5", "0"}},
        // No positive concentration: the zero stays.
        {Rows({"0", "-2"}), {0, -2}, {"0", "-2"}},
        {Rows({"abc", " 1e-3 ", "", "2x", "3"}), {0.001, 3}, {"1e-3", "3"}},
    };
    for (const Case& c : cases) {
        const auto conc = CDRConcentrationTable::Read(c.rows);
        EXPECT_EQ(conc.values, c.values);
        EXPECT_EQ(conc.texts, c.texts);
    }
}

TEST(DRConcentrationTable, RecordRoundTripKeepsRowsLabelsAndColours)
{
    std::vector<DRTableRow> rows = Rows({"1", "text", "10", "100"});
    rows[2].colour = *wxGREEN;
    rows[3].colour = wxColour(0x12, 0x34, 0x56);
    const auto conc = CDRConcentrationTable::Read(rows);

    COfflineCalcData record;
    record.m_channels = {3, 5};
    record.m_params.assign(5, 1.0);
    record.m_texts = {"drug", "uM", "uM"};
    CDRConcentrationTable::StoreValues(conc, record.m_params, record.m_texts);
    record.m_texts.push_back("Ch 3");
    record.m_texts.push_back("Ch 5");
    CDRConcentrationTable::StoreColours(conc, {*wxBLACK, *wxRED}, *wxCYAN, record.m_texts);

    ASSERT_EQ(record.m_params.size(), 16u);
    EXPECT_EQ(record.m_params[12], 3.0);

    const auto loaded = CDRConcentrationTable::Load(record);
    ASSERT_EQ(loaded.rows.size(), 3u);
    EXPECT_EQ(loaded.rows[0].value, "1");
    EXPECT_EQ(loaded.rows[1].value, "10");
    EXPECT_EQ(loaded.rows[1].label, "L2");
    EXPECT_EQ(loaded.rows[2].label, "L3");
    EXPECT_EQ(loaded.rows[1].colour, *wxGREEN);
    EXPECT_EQ(loaded.rows[2].colour, wxColour(0x12, 0x34, 0x56));
    EXPECT_EQ(loaded.display_colours, (std::vector<wxColour>{*wxBLACK, *wxRED}));
}

TEST(DRConcentrationTable, DamagedRecordsAreBoundedByTheEntriesPresent)
{
    for (double count : {1e12, -4.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
        COfflineCalcData record;
        record.m_params.assign(13, 0.0);
        record.m_params[12] = count;
        record.m_params.push_back(2.0);
        record.m_texts = {"a", "b", "c"};
        const auto loaded = CDRConcentrationTable::Load(record);
        EXPECT_LE(loaded.rows.size(), 1u) << count;
        for (const DRTableRow& row : loaded.rows) {
            EXPECT_EQ(row.label, "");
            EXPECT_EQ(row.colour, *wxBLUE);
        }
    }
}

TEST(DRResults, RowsPerConcentration)
{
    const std::vector<CDoseResponseData> sel{Selection(1, 1, 10), Selection(1, 3, 14), Selection(10, 2, 50),
                                             Selection(7, 9, 99)};
    const auto rows = CDRResults::BuildRows(sel, {1, 10, 100});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][CDRResults::BASELINE], 2.0);
    EXPECT_EQ(rows[0][CDRResults::RESPONSE], 12.0);
    EXPECT_EQ(rows[0][CDRResults::NUM_SEL], 2.0);
    EXPECT_NEAR(rows[0][CDRResults::STD_DEV], std::sqrt(8.0), 1e-12);
    EXPECT_EQ(rows[1][CDRResults::STD_DEV], 0.0);
    // A concentration without selections has no response (an empty cell), not 0.
    EXPECT_EQ(rows[2][CDRResults::NUM_SEL], 0.0);
    EXPECT_TRUE(std::isnan(rows[2][CDRResults::RESPONSE]));
    EXPECT_TRUE(std::isnan(rows[2][CDRResults::BASELINE]));
    EXPECT_TRUE(CDRResults::BuildRows({}, {1, 10}).empty());
}

TEST(DRResults, SchildXRangeInAnyOrderAndCount)
{
    struct Case
    {
        std::vector<double> conc;
        double lo, hi;
    };
    for (const Case& c : {Case{{0.5, 5, 200}, -1, 3}, Case{{200, 0.5, 5}, -1, 3}, Case{{10}, 0, 2},
                          Case{{0, -1, 0.01, 10}, -3, 2}}) {
        double lo = -1, hi = 3;
        ASSERT_TRUE(CDRResults::SchildXRange(c.conc, lo, hi));
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    double lo = -1, hi = 3;
    EXPECT_FALSE(CDRResults::SchildXRange({0, -5}, lo, hi));
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 3);
}

TEST(DRResults, FitAndPlotResiduesGuessesAndExclusions)
{
    std::vector<std::vector<double>> rows;
    for (auto [c, y] : {std::pair{0.0, 5.0}, {0.1, 1.0}, {1.0, 2.0}, {10.0, 8.0}, {100.0, 9.0}, {-1.0, 3.0}}) {
        std::vector<double> row(CDRResults::NUM_VALUES, 0.0);
        row[CDRResults::CONC] = c;
        row[CDRResults::RESPONSE] = y;
        rows.push_back(row);
    }
    std::array<std::optional<double>, 4> typed{};
    auto schild = CDRResults::FitAndPlot(rows, typed, -2, 3, 0, 10);
    EXPECT_EQ(schild.guesses, (CHillFit::Params{1, 9, 1, 0.5}));
    ASSERT_TRUE(schild.fit.fitted) << schild.fit.status;
    EXPECT_EQ(schild.points.size(), 4u); // the zero and the negative concentration are left out
    EXPECT_EQ(schild.curve.size(), 100u);
    EXPECT_TRUE(std::isnan(rows[0][CDRResults::RESIDUE]));
    for (size_t i = 1; i <= 4; ++i)
        EXPECT_NEAR(rows[i][CDRResults::RESIDUE],
                    HillEquation(std::log10(rows[i][CDRResults::CONC]), schild.fit.params.data()) -
                        rows[i][CDRResults::RESPONSE],
                    1e-12);

    typed[CHillFit::LOG_EC50] = 0.5;
    schild = CDRResults::FitAndPlot(rows, typed, -2, 3, 0, 10);
    EXPECT_EQ(schild.guesses[CHillFit::LOG_EC50], 0.5);

    // Too few points: no curve, no residues.
    rows.resize(3);
    schild = CDRResults::FitAndPlot(rows, {}, -2, 3, 0, 10);
    EXPECT_FALSE(schild.fit.fitted);
    EXPECT_TRUE(schild.curve.empty());
    EXPECT_TRUE(std::isnan(rows[1][CDRResults::RESIDUE]));
}

// A typed concentration and the same text read from a data file are one value, and a selection
// matches its row through a rounding of its concentration.
TEST(DRResults, TypedAndFiledConcentrationsMatch)
{
    const char* text = "0.00316227766";
    double typed = 0.0, filed = 0.0;
    ASSERT_TRUE(CDRConcentrationTable::ParseConcentration(wxString::FromUTF8(text), typed));
    ASSERT_TRUE(numtext::ParseNearest(text, filed));
    EXPECT_EQ(typed, filed);
    EXPECT_EQ(typed, 0.00316227766);

    const double c = 0.00316227766;
    const auto rows = CDRResults::BuildRows(
        {Selection(std::nextafter(c, 1.0), 0, 4), Selection(c * (1 + 1e-12), 0, 6), Selection(c * (1 + 1e-6), 0, 99)},
        {c});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][CDRResults::NUM_SEL], 2.0);
    EXPECT_EQ(rows[0][CDRResults::RESPONSE], 5.0);
}

namespace {

// Mean responses exactly on a Hill curve at the given log concentrations.
std::vector<CDoseResponseData> OnCurve(const CHillFit::Params& truth, const std::vector<double>& log_conc)
{
    std::vector<CDoseResponseData> sel;
    for (double x : log_conc)
        sel.push_back(Selection(std::pow(10.0, x), 0, HillEquation(x, truth.data())));
    return sel;
}

std::vector<double> Concentrations(const std::vector<double>& log_conc)
{
    std::vector<double> c;
    for (double x : log_conc)
        c.push_back(std::pow(10.0, x));
    return c;
}

} // namespace

// The data lie exactly on the curve, so the least-squares answer is the curve itself.
TEST(DRResults, FitsKnownCurvesFromTheAutomaticGuesses)
{
    struct Case
    {
        CHillFit::Params truth;
        std::vector<double> log_conc;
    };
    const Case cases[] = {
        // Molar concentrations, 1 nM to 1 mM.
        {{1.0, 100.0, 0.0, -6.0}, {-9, -8, -7, -6, -5, -4, -3}},
        {{1.5, 4.95, 0.2, -6.5}, {-9, -8.5, -8, -7.5, -7, -6.5, -6, -5.5, -5, -4, -3}},
        // A falling response.
        {{-0.8, 80.0, 10.0, -7.3}, {-10, -9, -8, -7, -6, -5, -4}},
    };
    for (const Case& c : cases) {
        std::vector<double> conc = Concentrations(c.log_conc);
        // One more concentration without any selection: left out of the fit, shown empty.
        conc.push_back(1.0);
        auto rows = CDRResults::BuildRows(OnCurve(c.truth, c.log_conc), conc);
        ASSERT_EQ(rows.size(), conc.size());
        EXPECT_EQ(rows.back()[CDRResults::NUM_SEL], 0.0);
        EXPECT_TRUE(std::isnan(rows.back()[CDRResults::RESPONSE]));
        const auto schild = CDRResults::FitAndPlot(rows, {}, -11, 1, 0, 100);
        ASSERT_TRUE(schild.fit.fitted) << schild.fit.status;
        EXPECT_EQ(schild.points.size(), c.log_conc.size());
        for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
            EXPECT_NEAR(schild.fit.params[k], c.truth[k], 1e-6 * std::max(1.0, std::fabs(c.truth[k])))
                << k << " of LogEC50 " << c.truth[CHillFit::LOG_EC50];
        EXPECT_TRUE(std::isnan(rows.back()[CDRResults::RESIDUE]));
    }
    // Symmetric about LogEC50 -6: the response crosses half-way exactly there.
    const std::vector<double> x{-9, -8, -7, -6, -5, -4, -3};
    auto rows = CDRResults::BuildRows(OnCurve(cases[0].truth, x), Concentrations(x));
    EXPECT_DOUBLE_EQ(CDRResults::FitAndPlot(rows, {}, -10, -2, 0, 100).guesses[CHillFit::LOG_EC50], -6.0);
    // A typed guess is kept.
    std::array<std::optional<double>, CHillFit::NUM_PARAMS> typed{};
    typed[CHillFit::LOG_EC50] = -4.0;
    const auto schild = CDRResults::FitAndPlot(rows, typed, -10, -2, 0, 100);
    EXPECT_EQ(schild.guesses[CHillFit::LOG_EC50], -4.0);
}

// Four concentrations of one selection each leave the four parameters no degree of freedom: the
// curve through the four means is shown, and the status says that it has no standard errors and
// no goodness of fit. Two selections at each (one above the curve, one below) leave four.
TEST(DRResults, FourSingleConcentrationsLeaveNoDegreeOfFreedom)
{
    const CHillFit::Params truth{1.0, 100.0, 0.0, -6.0};
    const std::vector<double> x{-8, -7, -5, -4};
    for (const int per_concentration : {1, 2}) {
        SCOPED_TRACE(per_concentration);
        std::vector<CDoseResponseData> sel;
        for (const double v : x)
            for (int r = 0; r < per_concentration; ++r)
                sel.push_back(Selection(std::pow(10.0, v), 0,
                                        HillEquation(v, truth.data()) + (per_concentration == 1 ? 0.0 : r == 0 ? 1.0 : -1.0)));
        auto rows = CDRResults::BuildRows(sel, Concentrations(x));
        const auto schild = CDRResults::FitAndPlot(rows, {}, -9, -3, 0, 100);
        ASSERT_TRUE(schild.fit.fitted) << schild.fit.status;
        for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
            EXPECT_NEAR(schild.fit.params[k], truth[k], 1e-6 * std::max(1.0, std::fabs(truth[k]))) << k;
        EXPECT_EQ(schild.curve.size(), 100u);
        EXPECT_TRUE(schild.fit.status.StartsWith("Fit done")) << schild.fit.status;
        EXPECT_EQ(schild.fit.status.Contains("no degree of freedom"), per_concentration == 1) << schild.fit.status;
        EXPECT_EQ(schild.fit.status.Contains("no standard errors and no goodness of fit"), per_concentration == 1)
            << schild.fit.status;
    }
}

TEST(DRResults, FlatResponseHasNoEffectToFit)
{
    for (double level : {0.0, 7.5, -1e-3}) {
        const std::vector<double> x{-3, -2, -1, 0, 1};
        const CHillFit::Outcome outcome = CHillFit::Fit(x, std::vector<double>(5, level), {1, level, level, -1});
        EXPECT_FALSE(outcome.fitted);
        EXPECT_TRUE(outcome.status.Contains("no effect")) << outcome.status;

        std::vector<CDoseResponseData> sel;
        for (double v : x)
            sel.push_back(Selection(std::pow(10.0, v), 0, level));
        auto rows = CDRResults::BuildRows(sel, Concentrations(x));
        const auto schild = CDRResults::FitAndPlot(rows, {}, -4, 2, -1, 10);
        EXPECT_FALSE(schild.fit.fitted);
        EXPECT_TRUE(schild.curve.empty());
        EXPECT_EQ(schild.points.size(), 5u);
        for (const auto& row : rows)
            EXPECT_TRUE(std::isnan(row[CDRResults::RESIDUE]));
    }
}

TEST(DRResults, TraceViewAverages)
{
    const double scale[4] = {0.04, 0.0, 10.0, 0.0}; // 4 samples at 100/s
    // Two full traces and one that ends after two samples.
    std::vector<CDoseResponseData> sel{Selection(1, 0, 0, {1, 1, 1, 1}), Selection(1, 0, 0, {3, 3, 3, 3}),
                                       Selection(1, 0, 0, {5, 5}), Selection(2, 0, 0, {9, 9, 9, 9})};
    auto view = CDRResults::BuildTraceView(sel, 1.0, {true, true, true}, 0, scale, 10.0);
    EXPECT_EQ(view.used, 3);
    EXPECT_EQ(view.highlight.size(), 3u); // samples first..last-1 of a 4-sample window
    EXPECT_EQ(view.traces.size(), 2u);
    ASSERT_EQ(view.average.size(), 3u);
    EXPECT_DOUBLE_EQ(view.average[0].y, 0.3); // (1+3+5)/3 of 10
    EXPECT_DOUBLE_EQ(view.average[2].y, 0.2); // (1+3)/2: the short trace does not count
    // All concentrations: every record is listed.
    view = CDRResults::BuildTraceView(sel, std::nullopt, {true, true, true, true}, -1, scale, 10.0);
    EXPECT_EQ(view.traces.size(), 4u);
    EXPECT_TRUE(view.highlight.empty());
    // Two sample rates: no average.
    sel[1].m_sample_rate = 200.0;
    view = CDRResults::BuildTraceView(sel, 1.0, {true, true}, -1, scale, 10.0);
    EXPECT_TRUE(view.average.empty());
    // Empty traces draw nothing and enter no average.
    view = CDRResults::BuildTraceView({Selection(1, 0, 0, {})}, 1.0, {true}, -1, scale, 10.0);
    ASSERT_EQ(view.traces.size(), 1u);
    EXPECT_TRUE(view.traces[0].empty());
    EXPECT_TRUE(view.average.empty());
}

TEST(DRResults, TraceScaleStaysInsideTheData)
{
    double scale[4] = {20.0, -3.0, 50.0, -50.0};
    CDRResults::ClampTraceScale(scale, {5.0, 0.0, 10.0, -2.0});
    EXPECT_EQ(scale[0], 5.0);
    EXPECT_EQ(scale[1], 0.0);
    EXPECT_EQ(scale[2], 10.0);
    EXPECT_EQ(scale[3], -2.0);
}

namespace {

// Derivatives of the Hill equation by its parameters {Slope, Top, Bottom, LogEC50} at x, from
// its closed form: y = B + (T - B) / (1 + u), u = 10^((L - x) s).
std::array<double, 4> HillGradient(double x, const CHillFit::Params& p)
{
    const double s = p[0], top = p[1], bottom = p[2], l = p[3];
    const double u = std::pow(10.0, (l - x) * s);
    const double q = (top - bottom) * u * std::log(10.0) / ((1.0 + u) * (1.0 + u));
    return {-q * (l - x), 1.0 / (1.0 + u), u / (1.0 + u), -q * s};
}

// Standard errors of the four parameters that least squares reaches on these concentrations
// when each mean response carries noise of `sd`: the square roots of the diagonal of
// sd^2 (J'J)^-1, J the gradients at the true curve.
std::array<double, 4> ExpectedErrors(const CHillFit::Params& truth, const std::vector<double>& x, double sd)
{
    double a[4][8] = {};
    for (double xi : x) {
        const auto g = HillGradient(xi, truth);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                a[r][c] += g[r] * g[c];
    }
    for (int r = 0; r < 4; ++r)
        a[r][4 + r] = 1.0;
    for (int c = 0; c < 4; ++c) { // Gauss-Jordan with partial pivoting
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double& v : a[c])
            v /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    std::array<double, 4> se{};
    for (int k = 0; k < 4; ++k)
        se[k] = sd * std::sqrt(std::fabs(a[k][4 + k]));
    return se;
}

// How often the noise alone leaves a design's EC50 undetermined: the EC50's 95 %
// interval is the range of LogEC50s over which the sum of squares of the means, the other three
// parameters fitted anew, stays within t^2 variances of a mean of its minimum; the interval passes
// an end of the tested range when the sum of squares with LogEC50 held there does. Noise-free, that
// sum is D, the misfit of the best curve through the true means whose LogEC50 is the end; with
// noise, its signed root lies about normally around sqrt(D) with the SD of a mean, so the chance
// is near Phi(t - sqrt(D) / sd) at the nearer end (the larger of the two ends' chances).
double ChanceEc50PassesTheRange(const CHillFit::Params& truth, const std::vector<double>& x, double sd_mean, int dof)
{
    if (sd_mean <= 0.0 || dof <= 0)
        return 0.0;
    std::vector<double> y;
    for (double xi : x)
        y.push_back(HillEquation(xi, truth.data()));
    const double t = gsl_cdf_tdist_Qinv(0.025, dof);
    double chance = 0.0;
    for (const double end : {*std::min_element(x.begin(), x.end()), *std::max_element(x.begin(), x.end())}) {
        std::vector<double> q{truth[0], truth[1], truth[2]};
        const auto held = [end](double xv, const double* r) {
            const double full[4] = {r[0], r[1], r[2], end};
            return HillEquation(xv, full);
        };
        const LMResult r = CLevenbergMarquardtFit::CurveFit(q, x, y, held, LMControl::Defaults(3));
        chance = std::max(chance, 0.5 * std::erfc((r.residual_norm / sd_mean - t) / std::sqrt(2.0)));
    }
    return chance;
}

struct DoseCase
{
    const char* name;
    CHillFit::Params truth;
    double first, last, step; // log concentrations tested
    double noise;             // SD of one response, as a fraction of |Top - Bottom|
    bool fits;                // false: the data cannot set an EC50, nothing is fitted
};

} // namespace

// Hill curves of known parameters, three selections per concentration with Gaussian noise. A fit
// must land within five standard errors of the truth, the errors those of least squares at the
// true curve for this design and noise: four would miss one parameter in 16000 by chance if the
// model were linear, the fifth covers its curvature where the plateaus are approached slowly
// (slope 0.5, 10 % noise). Data that cannot set an EC50 give no numbers and say why, but for
// the share of draws that chance lets through the tests of the fit.
TEST(DRResults, FitsGeneratedCurvesWithinTheirNoise)
{
    // Refusing is a decision at the 5 % level (the F test against the mean, the EC50's 95 %
    // interval inside the tested range), so data that cannot set an EC50 are still fitted now and
    // then: over 200 draws the fits must stay within four binomial SDs of 5 % of them (10 + 4 x 3.08).
    constexpr unsigned kRefusedDraws = 200;
    const double refused_fits = 0.05 * kRefusedDraws + 4.0 * std::sqrt(0.05 * 0.95 * kRefusedDraws);
    std::vector<DoseCase> cases;
    for (double slope : {0.5, 1.0, 2.0, 3.0})
        for (double noise : {0.0, 0.02, 0.05, 0.1}) {
            // The tested range reaches both plateaus (95 % of the effect) at every slope.
            const double reach = std::ceil(2.0 * 1.3 / slope) / 2.0 + 0.5;
            cases.push_back({"rising", {slope, 100.0, 0.0, -6.0}, -6.0 - reach, -6.0 + reach, 0.5 / slope, noise, true});
            cases.push_back({"falling", {-slope, 85.0, 12.0, -7.3}, -7.3 - reach, -7.3 + reach, 0.5 / slope, noise, true});
        }
    for (double noise : {0.0, 0.02, 0.05}) // an EC50 between tested concentrations, on a baseline
        cases.push_back({"off-grid", {1.2, 4.95, 0.2, -6.37}, -9, -3, 0.5, noise, true});
    // The top concentration reaches only 76 % of the effect: enough to find the top while the
    // noise is small (at 5 % the EC50's confidence interval passes the top concentration).
    for (double noise : {0.0, 0.02})
        cases.push_back({"below top", {1.0, 100.0, 0.0, -6.0}, -9, -5.5, 0.5, noise, true});
    const std::vector<DoseCase> refused = {
        {"flat", {1.0, 50.0, 50.0, -6.0}, -9, -3, 0.5, 0.05, false},
        {"flat, noisy", {1.0, 50.0, 50.0, -6.0}, -9, -3, 0.5, 0.2, false},
        {"lower half only", {1.0, 100.0, 0.0, -6.0}, -9, -6.5, 0.5, 0.05, false},
        // The EC50 at the top concentration: its 95 % interval lies wholly below it in 2.5 % of
        // the draws, however poorly the top is fixed.
        {"EC50 at the top concentration", {1.0, 100.0, 0.0, -6.5}, -9, -6.5, 0.5, 0.05, false},
        {"upper plateau only", {1.0, 100.0, 0.0, -6.0}, -4.5, -2, 0.5, 0.05, false},
        {"three concentrations", {1.0, 100.0, 0.0, -6.0}, -7, -5, 1.0, 0.02, false},
    };
    cases.insert(cases.end(), refused.begin(), refused.end());

    for (const DoseCase& c : cases) {
        int fitted = 0;
        const unsigned draws = c.fits ? 3u : kRefusedDraws;
        for (unsigned seed = 1; seed <= draws; ++seed) {
            const double span = std::fabs(c.truth[CHillFit::TOP] - c.truth[CHillFit::BOTTOM]);
            const double sd = c.noise * (span > 0.0 ? span : 50.0);
            std::vector<double> log_conc;
            for (double x = c.first; x <= c.last + 1e-9; x += c.step)
                log_conc.push_back(x);
            const std::vector<double> noise = testsupport::WhiteNoise(3 * log_conc.size(), sd, seed);
            std::vector<CDoseResponseData> sel;
            for (size_t i = 0; i < log_conc.size(); ++i)
                for (size_t r = 0; r < 3; ++r)
                    sel.push_back(Selection(std::pow(10.0, log_conc[i]), 0,
                                            HillEquation(log_conc[i], c.truth.data()) + noise[3 * i + r]));
            auto rows = CDRResults::BuildRows(sel, Concentrations(log_conc));
            const auto schild = CDRResults::FitAndPlot(rows, {}, -11, 0, -10, 110);
            const std::string what = std::string(c.name) + " slope " + std::to_string(c.truth[0]) + " noise " +
                                     std::to_string(c.noise) + " seed " + std::to_string(seed) + ": " +
                                     schild.fit.status.ToStdString();
            if (!c.fits) {
                EXPECT_EQ(schild.fit.fitted, !schild.curve.empty()) << what;
                EXPECT_EQ(schild.fit.fitted, !schild.fit.status.StartsWith("Fit not done")) << what;
                fitted += schild.fit.fitted ? 1 : 0;
                continue;
            }
            const double chance =
                ChanceEc50PassesTheRange(c.truth, log_conc, sd / std::sqrt(3.0), static_cast<int>(3 * log_conc.size()) - 4);
            // Where the noise lets the EC50's interval pass an end of the range in more than one
            // draw of a thousand, the fit may be refused for that reason alone.
            if (!schild.fit.fitted && chance > 1e-3 && schild.fit.status.Contains("both plateaus"))
                continue;
            ASSERT_TRUE(schild.fit.fitted) << what << " (chance of a refusal " << chance << ")";
            const auto se = ExpectedErrors(c.truth, log_conc, sd / std::sqrt(3.0));
            for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
                EXPECT_NEAR(schild.fit.params[k], c.truth[k], 5.0 * se[k] + 1e-6 * std::max(1.0, std::fabs(c.truth[k])))
                    << what << " parameter " << k;
        }
        if (!c.fits) {
            EXPECT_LE(fitted, refused_fits) << c.name << " noise " << c.noise << ": fitted " << fitted << " of " << draws;
        }
    }
}

// Designs near the usual one: 4 and 12 concentrations, half-log and tenfold spacing, an EC50 one
// concentration from the edge of the tested range, an inhibition that stops at 20 % of the
// response, and three replicates of which one is an outlier.
TEST(DRResults, FitsOtherDesignsWithinTheirNoise)
{
    struct Design
    {
        const char* name;
        CHillFit::Params truth;
        std::vector<double> log_conc;
        double noise;   // SD of one response, as a fraction of |Top - Bottom|
        double outlier; // one replicate of the concentration nearest the EC50 moved by this fraction
        bool fits;
    };
    const auto spaced = [](double first, double last, double step) {
        std::vector<double> x;
        for (double v = first; v <= last + 1e-9; v += step)
            x.push_back(v);
        return x;
    };
    const CHillFit::Params rising{1.0, 100.0, 0.0, -6.0};
    const CHillFit::Params inhibition{-1.0, 100.0, 20.0, -6.0};
    std::vector<Design> designs;
    for (double noise : {0.0, 0.02, 0.05}) {
        designs.push_back({"4 concentrations", rising, {-8, -7, -5, -4}, noise, 0.0, true});
        designs.push_back({"12 concentrations", rising, spaced(-8.75, -3.25, 0.5), noise, 0.0, true});
        designs.push_back({"half-log", rising, spaced(-8.5, -3.5, 0.5), noise, 0.0, true});
        designs.push_back({"tenfold", rising, spaced(-9, -3, 1.0), noise, 0.0, true});
        designs.push_back({"EC50 one below the top", rising, spaced(-9, -5, 1.0), noise, 0.0, true});
        designs.push_back({"EC50 one above the bottom", rising, spaced(-7, -3, 1.0), noise, 0.0, true});
        designs.push_back({"inhibition to 20", inhibition, spaced(-9, -3, 0.5), noise, 0.0, true});
        designs.push_back({"outlier", rising, spaced(-9, -3, 0.5), noise, 0.3, true});
        designs.push_back({"inhibition, outlier", inhibition, spaced(-9, -3, 0.5), noise, 0.3, true});
    }
    for (const Design& d : designs)
        for (unsigned seed : {1u, 2u, 3u}) {
            const double span = std::fabs(d.truth[CHillFit::TOP] - d.truth[CHillFit::BOTTOM]);
            const double sd = d.noise * span;
            const std::vector<double> noise = testsupport::WhiteNoise(3 * d.log_conc.size(), sd, seed);
            size_t nearest = 0;
            for (size_t i = 0; i < d.log_conc.size(); ++i)
                if (std::fabs(d.log_conc[i] - d.truth[CHillFit::LOG_EC50]) <
                    std::fabs(d.log_conc[nearest] - d.truth[CHillFit::LOG_EC50]))
                    nearest = i;
            std::vector<CDoseResponseData> sel;
            for (size_t i = 0; i < d.log_conc.size(); ++i)
                for (size_t r = 0; r < 3; ++r)
                    sel.push_back(Selection(std::pow(10.0, d.log_conc[i]), 0,
                                            HillEquation(d.log_conc[i], d.truth.data()) + noise[3 * i + r] +
                                                (i == nearest && r == 0 ? d.outlier * span : 0.0)));
            auto rows = CDRResults::BuildRows(sel, Concentrations(d.log_conc));
            const auto schild = CDRResults::FitAndPlot(rows, {}, -11, 0, -10, 110);
            const std::string what = std::string(d.name) + " noise " + std::to_string(d.noise) + " seed " +
                                     std::to_string(seed) + ": " + schild.fit.status.ToStdString();
            if (!d.fits) {
                EXPECT_FALSE(schild.fit.fitted) << what;
                continue;
            }
            const double chance =
                ChanceEc50PassesTheRange(d.truth, d.log_conc, sd / std::sqrt(3.0), static_cast<int>(3 * d.log_conc.size()) - 4);
            if (!schild.fit.fitted && chance > 1e-3 && schild.fit.status.Contains("both plateaus"))
                continue;
            EXPECT_TRUE(schild.fit.fitted) << what << " (chance of a refusal " << chance << ")";
            if (!schild.fit.fitted)
                continue;
            // Five standard errors of least squares at the true curve; an outlier moves its
            // concentration's mean by a tenth of the effect, which may move the curve by what a
            // physiologist still accepts: LogEC50 by 0.15, Top and Bottom by 5 % of the effect and
            // the slope by 10 %.
            const auto se = ExpectedErrors(d.truth, d.log_conc, sd / std::sqrt(3.0));
            const double allowed[CHillFit::NUM_PARAMS] = {0.1 * std::fabs(d.truth[CHillFit::SLOPE]), 0.05 * span,
                                                          0.05 * span, 0.15};
            for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
                EXPECT_NEAR(schild.fit.params[k], d.truth[k],
                            (d.outlier > 0.0 ? allowed[k] : 0.0) + 5.0 * se[k] + 1e-6 * std::max(1.0, std::fabs(d.truth[k])))
                    << what << " parameter " << k;
        }
}
