// The PV-loop relations: ESPVR and EDPVR fits in both modes, PVA, E(t), the ranges and point
// lists of the graphs, occlusion record series, the loop under the mouse and the E(t) export.
#include "analysis/CPVLoopRelations.h"
#include "common/SharedConstants.h"
#include "model/COcclusionData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>

namespace {

constexpr double kRelRate = 1000.0;

// Loops of `length` display points whose rows carry the given volumes and pressures; inside loop
// i the volume runs from EDV down to ESV and the pressure from 10 up. Display indices: ED at the
// loop start, dP/dt max +10, Pmax +20, ES +40, dP/dt min +50, end of the relaxation fit +60.
struct RelLoops
{
    RelLoops(const std::vector<double>& esv, const std::vector<double>& edv, const std::function<double(double)>& esp,
             const std::vector<double>& edp, int length = 100)
    {
        for (size_t i = 0; i < esv.size(); ++i) {
            const int start = static_cast<int>(i) * length;
            starts.push_back(start);
            for (int j = 0; j < length; ++j) {
                volume.push_back(static_cast<float>(edv[i] - (edv[i] - esv[i]) * j / length));
                pressure.push_back(static_cast<float>(10 + j));
            }
            std::vector<double> row(CPVLoopRelations::ROW_SIZE, 0.0);
            row[CPVLoopRelations::HR] = kRelRate * 60.0 / length;
            row[CPVLoopRelations::ESV] = esv[i];
            row[CPVLoopRelations::EDV] = edv[i];
            row[CPVLoopRelations::VMAX] = edv[i] + 5.0;
            row[CPVLoopRelations::ESP] = esp(esv[i]);
            row[CPVLoopRelations::EDP] = edp[i];
            row[CPVLoopRelations::DPMAX] = 1000.0 + 10.0 * static_cast<double>(i);
            row[CPVLoopRelations::AREA] = 3000.0 + 100.0 * static_cast<double>(i);
            row[CPVLoopRelations::SW] = row[CPVLoopRelations::AREA] * 1.33e-4;
            row[CPVLoopRelations::ED_TO_ES_WORK] = 2000.0;
            row[CPVLoopRelations::ED_INDEX] = start;
            row[CPVLoopRelations::DPMAX_INDEX] = start + 10;
            row[CPVLoopRelations::PMAX_INDEX] = start + 20;
            row[CPVLoopRelations::ES_INDEX] = start + 40;
            row[CPVLoopRelations::DPMIN_INDEX] = start + 50;
            row[CPVLoopRelations::FIT_STOP_INDEX] = start + 60;
            rows.push_back(row);
        }
        starts.push_back(static_cast<int>(esv.size()) * length);
        in.pressure = &pressure;
        in.volume = &volume;
        in.ecg = &ecg;
        in.starts = &starts;
        in.included.assign(esv.size(), true);
        in.selected = 0;
        in.shown.fill(true);
        in.scale = {200.0, 0.0, 200.0, 0.0};
        in.rate = kRelRate;
    }
    CPVLoopRelations::Outcome Update(CPVLoopRelations& r)
    {
        report.clear();
        tables = 0;
        return r.Update(rows, in, ranges, report, [this] { ++tables; });
    }

    std::deque<float> pressure, volume, ecg;
    std::vector<int> starts;
    std::vector<std::vector<double>> rows;
    CPVLoopInput in;
    CPVAxisRanges ranges;
    wxString report;
    int tables = 0;
};

double EspLinear(double v)
{
    return 2.0 * (v - 10.0);
}

std::vector<double> EdpExponential(const std::vector<double>& edv)
{
    std::vector<double> out;
    for (double v : edv)
        out.push_back(0.5 * std::exp(0.02 * v));
    return out;
}

bool Has(const wxString& text, const char* part)
{
    return text.Find(wxString::FromUTF8(part)) != wxNOT_FOUND;
}

double Eval(FunctionParser& parser, double v)
{
    double vars[1] = {v};
    return parser.Eval(vars);
}

const std::vector<double> kEsv = {30.0, 40.0, 50.0, 60.0};
const std::vector<double> kEdv = {80.0, 100.0, 120.0, 140.0};

} // namespace

TEST(PVLoopRelations, OcclusionModeFitsTheExactRelations)
{
    RelLoops loops(kEsv, kEdv, EspLinear, EdpExponential(kEdv));
    CPVLoopRelations r;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_EQ(r.m_relation_status, wxString());
    EXPECT_EQ(loops.tables, 2);
    EXPECT_EQ(r.m_espvr_text, wxT("2.000000*V + -20.000000"));
    EXPECT_EQ(r.m_edpvr_text, wxT("0.500000*exp(0.020000*V)"));
    EXPECT_NEAR(r.m_v0, 10.0, 1e-9);
    EXPECT_NEAR(Eval(r.m_espvr_parser, 60.0), 100.0, 1e-9);
    for (const char* line : {"P = 2.000000*V + -20.000000", "R Value = \t1.000", "Intercept(V0) = \t10.000",
                             "P = 0.500000exp(0.020000*V)", "Stiffness = \t0.020", "PRSW (mmHg):", "Max dP vs EDV:",
                             "PVA vs EDV:", "PVA vs ESP:"})
        EXPECT_TRUE(Has(loops.report, line)) << line;
    EXPECT_TRUE(loops.report.EndsWith(wxT(" msec after ED\n"))) << loops.report;
    EXPECT_TRUE(loops.report.StartsWith(r.m_fit_report_text));
    // The curves stay on the graph; every list holds one point per included loop.
    EXPECT_FALSE(r.m_espvr_curve.empty());
    EXPECT_FALSE(r.m_edpvr_curve.empty());
    for (const auto& p : r.m_espvr_curve)
        EXPECT_TRUE(p.y >= 0.0 && p.y <= 1.0);
    EXPECT_EQ(r.m_prsw_points.size(), 4u);
    EXPECT_EQ(r.m_pva_esp_points.size(), 4u);
    EXPECT_EQ(r.m_prsw_line.size(), 100u);
    EXPECT_DOUBLE_EQ(r.m_esv_max, 60.0);
    EXPECT_DOUBLE_EQ(r.m_edv_max, 140.0);
}

TEST(PVLoopRelations, QuadraticEspvrNeedsFourIncludedLoops)
{
    // ESP = 0.01 (V - 10)(V + 30) = 0.01 V² + 0.2 V - 3.
    const auto quadratic = [](double v) { return 0.01 * (v - 10.0) * (v + 30.0); };
    RelLoops loops(kEsv, kEdv, quadratic, EdpExponential(kEdv));
    loops.in.quadratic = true;
    loops.in.included = {true, true, true, false};
    CPVLoopRelations r;
    EXPECT_EQ(loops.Update(r), CPVLoopRelations::TABLE);
    EXPECT_EQ(loops.tables, 1);
    EXPECT_EQ(r.m_espvr_text, wxT("V"));

    loops.in.included = {true, true, true, true};
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_TRUE(r.m_espvr_text.Contains(wxT("*V*V + "))) << r.m_espvr_text;
    EXPECT_NEAR(Eval(r.m_espvr_parser, 20.0), quadratic(20.0), 1e-4);
    EXPECT_NEAR(r.m_v0, -30.0, 1e-3);
    EXPECT_TRUE(Has(loops.report, "ESPVR slope (sqrt(b2_4ac)) = \t0.400")) << loops.report;
    // The report never carries '^', which the occlusion file takes for a line break.
    EXPECT_FALSE(r.m_fit_report_text.Contains(wxT("^")));
    // The curve ends at the largest ESV of the included loops (60 of 200).
    ASSERT_FALSE(r.m_espvr_curve.empty());
    EXPECT_LE(r.m_espvr_curve.back().x, 0.3 + 1e-12);
}

TEST(PVLoopRelations, EdpAtOrBelowZeroIsFittedAboveTheAxisMinimumOrReported)
{
    const std::vector<double> edp = {-2.0, 1.0, 3.0, 5.0};
    RelLoops loops(kEsv, kEdv, EspLinear, edp);
    loops.in.scale.y_min = -10.0;
    CPVLoopRelations r;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_TRUE(r.m_edpvr_text.EndsWith(wxT("*V) - 10.000000"))) << r.m_edpvr_text;
    EXPECT_TRUE(Has(loops.report, "Offseting the Pressure signal by 10.000000")) << loops.report;
    EXPECT_FALSE(std::isnan(Eval(r.m_edpvr_parser, 100.0)));

    loops.in.scale.y_min = 0.0;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_EQ(r.m_edpvr_text, wxT("V"));
    EXPECT_TRUE(Has(loops.report, "EDPVR:Negative Pressures\n Please offset the pressure by 2.010000\n"))
        << loops.report;
}

TEST(PVLoopRelations, TooFewLoopsRefreshOnlyTheTable)
{
    // One detected loop, and two loops of which one is included: the table only.
    RelLoops one({30.0}, {80.0}, EspLinear, {1.0});
    CPVLoopRelations r;
    EXPECT_EQ(one.Update(r), CPVLoopRelations::TABLE);
    EXPECT_EQ(one.tables, 1);
    EXPECT_TRUE(one.report.empty());
    // Without an ESPVR PVA, PE and efficiency are empty, and the status says why.
    for (int entry : {CPVLoopRelations::PVA, CPVLoopRelations::PE, CPVLoopRelations::EFFICIENCY})
        EXPECT_EQ(one.rows[0][static_cast<size_t>(entry)], CPVLoopRelations::kMissing) << entry;
    EXPECT_EQ(r.m_relation_status, wxT("PVA, PE and Eff empty: no ESPVR, it is fitted over two loops or more"));

    RelLoops two({30.0, 40.0}, {80.0, 100.0}, EspLinear, {1.0, 2.0});
    two.in.included = {false, true};
    EXPECT_EQ(two.Update(r), CPVLoopRelations::TABLE);
    EXPECT_EQ(two.rows[0][CPVLoopRelations::INCLUDED], 0.0);
    EXPECT_EQ(two.rows[1][CPVLoopRelations::INCLUDED], 1.0);
    EXPECT_EQ(r.m_espvr_text, wxT("V"));
    EXPECT_TRUE(two.report.empty());
    EXPECT_EQ(two.rows[1][CPVLoopRelations::PVA], CPVLoopRelations::kMissing);
    EXPECT_EQ(r.m_relation_status, wxT("PVA, PE and Eff empty: no ESPVR, it is fitted over 2 included loops or more"));

    RelLoops none({}, {}, EspLinear, {});
    EXPECT_EQ(none.Update(r), CPVLoopRelations::NOTHING);
}

TEST(PVLoopRelations, SingleBeatModeUsesTheStoredV0AndAmplitude)
{
    // The loop at V0 has no slope of its own and is left out of the mean.
    const std::vector<double> esv = {10.0, 30.0, 40.0}, edv = {80.0, 100.0, 120.0};
    RelLoops loops(esv, edv, EspLinear, EdpExponential(edv));
    CPVLoopRelations r;
    r.m_use_occlusion = true;
    r.m_v0 = 10.0;
    r.m_edpvr_amplitude = 0.5;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_EQ(r.m_espvr_text, wxT("2.000000*V + -20.000000"));
    EXPECT_EQ(r.m_edpvr_text, wxT("0.500000*exp(0.020000*V)"));
    EXPECT_DOUBLE_EQ(r.m_v0, 10.0);
    EXPECT_TRUE(Has(loops.report, "Intercept(V0) = \t10.000\n       ESPVR slope= \t2.000\n")) << loops.report;

    // Without a usable amplitude the EDPVR is not formed and keeps its formula.
    r.m_edpvr_text = wxT("V");
    CPVLoopRelations::ParseRelation(r.m_edpvr_parser, r.m_edpvr_text);
    r.m_edpvr_amplitude = 0.0;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    EXPECT_EQ(r.m_edpvr_text, wxT("V"));
    EXPECT_TRUE(Has(loops.report, "EDPVR: not formed")) << loops.report;
    for (const auto& row : loops.rows)
        for (double v : row)
            EXPECT_TRUE(std::isfinite(v));

    // A quadratic from fewer than two usable loops stops after the table.
    loops.in.quadratic = true;
    loops.in.included = {true, true, false};
    EXPECT_EQ(loops.Update(r), CPVLoopRelations::TABLE);
}

// No ventricle's end-systolic pressure falls, or stays, as its end-systolic volume grows: loops
// whose end-systolic points lie on a falling or a flat line, or on a parabola that turns over
// within their ESVs, fitted by occlusion or as single beats against a V0 above their ESVs, have no
// ESPVR: PVA, PE and Eff are empty and the status gives the relation's least slope. A falling line
// read PVA 0.22 to 0.26 with PE below 0 and Eff 156 to 197 %. A rising one keeps them.
TEST(PVLoopRelations, AnEspvrThatDoesNotRiseIsNoHeartsAndLeavesPvaEmpty)
{
    struct Case
    {
        const char* name;
        std::function<double(double)> esp;
        bool quadratic, single_beat;
        const char* slope; // the least slope over the ESVs 30 to 60, as the status gives it
    };
    const Case cases[] = {
        {"falling line", [](double v) { return 200.0 - 2.0 * v; }, false, false, "-2.000"},
        {"flat line", [](double) { return 80.0; }, false, false, "0.000"},
        // 100 - 0.02 (V - 40)^2: rising to 40 uL, falling from there (slope -0.8 at 60).
        {"parabola turning over at 40 uL", [](double v) { return 100.0 - 0.02 * (v - 40.0) * (v - 40.0); }, true,
         false, "-0.800"},
        // ESP / (ESV - V0) with ESP = 2 (ESV - 10) and V0 = 70 above every ESV: -1, -2, -4 and -10.
        {"single beats against V0 70 uL", EspLinear, false, true, "-4.250"},
        {"rising line", EspLinear, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelLoops loops(kEsv, kEdv, c.esp, EdpExponential(kEdv));
        loops.in.quadratic = c.quadratic;
        CPVLoopRelations r;
        if (c.single_beat) {
            r.m_use_occlusion = true;
            r.m_v0 = 70.0;
            r.m_edpvr_amplitude = 0.5;
        }
        const CPVLoopRelations::Outcome outcome = loops.Update(r);
        if (!c.slope) {
            EXPECT_EQ(outcome, CPVLoopRelations::COMPLETE);
            EXPECT_EQ(r.m_relation_status, wxString());
            for (const auto& row : loops.rows)
                EXPECT_NE(row[CPVLoopRelations::PVA], -1.0);
            continue;
        }
        EXPECT_EQ(outcome, CPVLoopRelations::TABLE);
        for (const auto& row : loops.rows)
            for (const size_t k : {CPVLoopRelations::PVA, CPVLoopRelations::PE, CPVLoopRelations::EFFICIENCY})
                EXPECT_EQ(row[k], -1.0) << "entry " << k;
        EXPECT_EQ(r.m_relation_status,
                  wxString::FromUTF8("PVA, PE and Eff empty: no ESPVR, the end-systolic pressures do not rise with "
                                     "the end-systolic volumes (slope ") +
                      wxString::FromUTF8(c.slope) + wxT(")"));
    }
}

TEST(PVLoopRelations, PvaFromTheRelationsMatchesAHandComputation)
{
    RelLoops loops({50.0, 50.0}, {100.0, 50.0}, [](double) { return 80.0; }, {1.0, 1.0});
    std::vector<double>& a = loops.rows[0];
    std::vector<double>& b = loops.rows[1];
    a[CPVLoopRelations::ED_TO_ES_WORK] = 5000.0;
    a[CPVLoopRelations::AREA] = 1000.0;
    b[CPVLoopRelations::ED_TO_ES_WORK] = 0.0;
    b[CPVLoopRelations::AREA] = 1000.0;
    b[CPVLoopRelations::PMAX_INDEX] = 120.0;
    const double hr0 = a[CPVLoopRelations::HR], hr1 = b[CPVLoopRelations::HR];
    CPVLoopRelations r;
    r.CalculatePVA(loops.rows);

    // Both relations "V": they meet at V* = ESV / 1000 = 0.05, the trapezoids of a line are exact.
    const double pva = (50.0 * 50.0 - 0.0025) / 2.0 + 5000.0 - (100.0 * 100.0 - 0.0025) / 2.0;
    EXPECT_NEAR(a[CPVLoopRelations::PVA], pva * 1.33e-4, 1e-9);
    EXPECT_NEAR(a[CPVLoopRelations::PE], (pva - 1000.0) * 1.33e-4, 1e-9);
    EXPECT_NEAR(a[CPVLoopRelations::SW], 1000.0 * 1.33e-4, 1e-12);
    EXPECT_NEAR(a[CPVLoopRelations::EFFICIENCY], 1000.0 * 100.0 / pva, 1e-6);
    // The rates stay the detection's (upstroke to upstroke), not the distance of the pressure
    // maxima (20 to 120), which noise on a flat ejection moves.
    EXPECT_DOUBLE_EQ(a[CPVLoopRelations::HR], hr0);
    EXPECT_DOUBLE_EQ(b[CPVLoopRelations::HR], hr1);
    // ESV = EDV and no work: a PVA of 0 has no efficiency.
    EXPECT_EQ(b[CPVLoopRelations::PVA], 0.0);
    EXPECT_EQ(b[CPVLoopRelations::EFFICIENCY], -1.0);

    // Relations negative below 25 add the trapezoids ending on a positive value, the first of
    // them with the negative value before it: a line's trapezoids from the last grid point below 25.
    CPVLoopRelations::ParseRelation(r.m_espvr_parser, wxT("V - 25"));
    CPVLoopRelations::ParseRelation(r.m_edpvr_parser, wxT("V - 25"));
    r.CalculatePVA(loops.rows);
    const double below_es = 0.05 + 49 * 0.4995 - 25.0, below_ed = 0.05 + 24 * 0.9995 - 25.0;
    EXPECT_NEAR(a[CPVLoopRelations::PVA] / 1.33e-4,
                (625.0 - below_es * below_es) / 2.0 + 5000.0 - (5625.0 - below_ed * below_ed) / 2.0, 1e-6);
}

TEST(PVLoopRelations, ElastanceOverTimeFindsItsMaximum)
{
    // Three loops of 437 points at 1000 points/s; at step k every loop's pressure is
    // E(k)·(V - V0) + 5 with E peaking at 3 at k = 200. At k = 300 all volumes are equal.
    const int length = 437;
    const auto e_of = [](int k) { return 3.0 - std::fabs(k - 200.0) / 100.0; };
    RelLoops loops({50.0, 60.0, 70.0}, {100.0, 110.0, 120.0}, EspLinear, {1.0, 2.0, 3.0}, length);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < length; ++k) {
            const size_t j = static_cast<size_t>(i * length + k);
            const double v = k == 300 ? 80.0 : 50.0 + 10.0 * i + 0.1 * k;
            loops.volume[j] = static_cast<float>(v);
            loops.pressure[j] = static_cast<float>(e_of(k) * (v - 10.0) + 5.0);
        }
    CPVLoopRelations r;
    r.m_v0 = 10.0;
    wxString report;
    r.CalculateEmax(loops.rows, loops.in, report);
    EXPECT_EQ(r.m_et_points, 430);
    ASSERT_EQ(r.m_et_values.size(), 431u);
    EXPECT_TRUE(std::isnan(r.m_et_values[300]));
    EXPECT_NEAR(r.m_et_values[100], 2.0, 1e-3);
    EXPECT_NEAR(r.m_emax, 3.0, 1e-3);
    EXPECT_NEAR(r.m_emax_intercept, 5.0, 1e-2);
    EXPECT_NEAR(r.m_emin, e_of(430), 1e-3);
    EXPECT_EQ(report, wxT("Emax = \t3.000\t at \t200\t msec after ED\n"));

    // One included loop: no step has a spread of volume.
    loops.in.included = {false, true, false};
    r.CalculateEmax(loops.rows, loops.in, report);
    EXPECT_EQ(r.m_emax, 0.0);
    for (double e : r.m_et_values)
        EXPECT_TRUE(std::isnan(e));
}

TEST(PVLoopRelations, RangesListsAndMarkersFollowTheIncludedAndSelectedLoops)
{
    RelLoops loops(kEsv, kEdv, EspLinear, EdpExponential(kEdv));
    loops.in.included = {false, true, true, true};
    loops.in.selected = 0;
    loops.ranges.auto_x[3] = false;
    loops.ranges.x_range[3] = {500.0, 400.0};
    CPVLoopRelations r;
    ASSERT_EQ(loops.Update(r), CPVLoopRelations::COMPLETE);
    // The EDV span of loop 0 and the included loops, a tenth wider on each side.
    EXPECT_DOUBLE_EQ(loops.ranges.x_range[2].first, 146.0);
    EXPECT_DOUBLE_EQ(loops.ranges.x_range[2].second, 74.0);
    EXPECT_EQ(loops.ranges.x_range[3], CPVRange(500.0, 400.0));
    // The Ees-Ea line is the first included loop's (loop 1: ESV 40, ESP 60, EDV 100).
    ASSERT_EQ(r.m_ees_ea_line.size(), 2u);
    EXPECT_DOUBLE_EQ(r.m_ees_ea_line[0].x, 0.2);
    EXPECT_DOUBLE_EQ(r.m_ees_ea_line[0].y, 0.3);
    EXPECT_DOUBLE_EQ(r.m_ees_ea_line[1].x, 0.5);
    EXPECT_DOUBLE_EQ(r.m_ees_ea_line[1].y, 0.0);
    // ES, ED, tau start and stop of three loops; the excluded but selected loop has its traces.
    EXPECT_EQ(r.m_marker_points.size(), 12u);
    EXPECT_EQ(r.m_loop_points.size(), 300u);
    EXPECT_EQ(r.m_sel_loop_points.size(), 100u);
    EXPECT_EQ(r.m_sel_pressure_trace.size(), 100u);
    EXPECT_TRUE(r.m_sel_ecg_trace.empty());
    EXPECT_EQ(r.m_time_axis_max, 100.0);
    EXPECT_EQ(r.m_marker_labels, (std::vector<wxString>{wxT("ES"), wxT("ED"), wxT("MaxDP"), wxT("MinDP"), wxT("UDP")}));
    EXPECT_EQ(r.m_marker_x, (std::vector<float>{40.0f, 0.0f, 10.0f, 50.0f, 60.0f}));
    EXPECT_FLOAT_EQ(r.m_marker_y[0], (10.0f + 40.0f) / 200.0f + 0.01f);
    // Tau bound: the pressure at dP/dt min (60) above the smallest EDP of the included loops.
    EXPECT_EQ(r.m_tau_bound, static_cast<int>(60.0 - EdpExponential(kEdv)[1]));

    // A pressure range without extent draws nothing rather than NaN points.
    loops.in.scale.y_max = loops.in.scale.y_min = 0.0;
    loops.Update(r);
    EXPECT_TRUE(r.m_espvr_curve.empty());
    for (const auto& p : r.m_loop_points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(PVLoopRelations, SmallHelpers)
{
    struct AxisCase
    {
        double emax, emin, max, min;
    };
    for (const AxisCase& c : {AxisCase{37.0, 0.0, 40.0, 0.0}, AxisCase{250.0, 0.0, 300.0, 0.0},
                              AxisCase{0.45, 0.0, 0.5, 0.0}, AxisCase{5.0, -15.0, 5.0, -10.0},
                              AxisCase{0.0, 1000000.0, 0.0, -1.0}}) {
        const CPVRange range = CPVLoopRelations::EtAxisRange(c.emax, c.emin);
        EXPECT_NEAR(range.first, c.max, 1e-12) << c.emax;
        EXPECT_NEAR(range.second, c.min, 1e-12) << c.emin;
    }
    EXPECT_DOUBLE_EQ(CPVLoopRelations::AmplitudeOf(wxT("0.500000*exp(0.020000*V)")), 0.5);
    EXPECT_DOUBLE_EQ(CPVLoopRelations::AmplitudeOf(wxT("3:x")), 3.0);
    EXPECT_DOUBLE_EQ(CPVLoopRelations::AmplitudeOf(wxT("exp(V)")), 0.0);

    // A formula the parser refuses leaves the previous one.
    FunctionParser parser;
    ASSERT_TRUE(CPVLoopRelations::ParseRelation(parser, wxT("2*V")));
    EXPECT_FALSE(CPVLoopRelations::ParseRelation(parser, wxT("2*V +")));
    EXPECT_DOUBLE_EQ(Eval(parser, 3.0), 6.0);
}

TEST(PVLoopRelations, OcclusionSeriesAndTheLoopUnderTheMouse)
{
    COcclusionData record;
    record.m_espvr = wxT("0.01*V*V");
    record.m_edpvr = wxT("V");
    record.m_esv_max = 50.0;
    record.m_raw_x = {100.0, 50.0};
    record.m_raw_y = {100.0, 150.0};
    const CPVScale scale{200.0, 0.0, 200.0, 0.0};
    const auto espvr = CPVLoopRelations::OcclusionSeries(record, 1, scale);
    ASSERT_FALSE(espvr.empty());
    EXPECT_DOUBLE_EQ(espvr.back().x, 0.25);
    record.m_esv_max = INVALID_VALUE;
    // Without an ESV maximum up to where 0.01 V² leaves the pressure range (V = 141).
    EXPECT_DOUBLE_EQ(CPVLoopRelations::OcclusionSeries(record, 1, scale).back().x, 0.70);
    EXPECT_EQ(CPVLoopRelations::OcclusionSeries(record, 2, scale).size(), 99u);
    const auto raw = CPVLoopRelations::OcclusionSeries(record, 0, scale);
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_DOUBLE_EQ(raw[1].x, 0.75);
    EXPECT_DOUBLE_EQ(raw[1].y, 0.25);

    // Two loops over the same points: the first included one is hit; nothing far from them.
    RelLoops loops({40.0, 40.0}, {100.0, 100.0}, EspLinear, {1.0, 1.0});
    // Display point 10 of each loop: V = 94, P = 20.
    const double mx = 94.0 / 100.0 - 1.0, my = 20.0 / 100.0 - 1.0;
    EXPECT_EQ(CPVLoopRelations::LoopAt(loops.in, mx, my), 0);
    loops.in.included = {false, true};
    EXPECT_EQ(CPVLoopRelations::LoopAt(loops.in, mx, my), 1);
    EXPECT_EQ(CPVLoopRelations::LoopAt(loops.in, 0.9, 0.9), -1);
}

TEST(PVLoopRelations, ElastanceExportIsByteExact)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {1.5, nan, 2.0};
    EXPECT_EQ(PVLoopEtExportText(values, 1000.0, false),
              "E(t) Vs Time Export \nSampling Speed: 1000\nTime(ms) \t E(t)\n 0\t1.5\n2\t2\n\n");
    EXPECT_EQ(PVLoopEtExportText(values, 1000.0, true),
              "E(t) Vs Time Export \nSampling Speed: 1000\nTime(ms) , E(t)\n 0,1.5\n2,2\n\n");
    // Below one point per second the times step by the rate itself.
    EXPECT_EQ(PVLoopEtExportText(values, 0.5, false),
              "E(t) Vs Time Export \nSampling Speed: 0\nTime(ms) \t E(t)\n 0\t1.5\n4000\t2\n\n");
    EXPECT_EQ(CPVAverageLoop::ExportText({CRealPoint(0.5, 0.25)}, {200.0, 0.0, 100.0, 0.0}, 1000.0, false,
                                         "Selected PV Loops Export \n"),
              "Selected PV Loops Export \nSampling Speed: 1000\nPressure \t Volume\n 25\t100\n\n");
}
