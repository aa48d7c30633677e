// The PV-loop volume constants, the admittance record and the parallel-volume calculation.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "common/FunctionCatalogue.h"
#include "model/AdmittancePresets.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "setup/AdmittanceRecord.h"
#include "setup/ParallelVolumeCalc.h"
#include "setup/PvVolumeRecord.h"
#include "setup/PvWaves.h"

namespace pvsetupcores {

// Builds the record that the volume and admittance tests start from. The extra values are taken by
// value and moved in, and the parallel value goes to m_param[1], where pvvolume::Load looks for
// it. The other parameters keep their defaults unless a test sets them.
CCompChannelSettings PvRecord(std::vector<double> extra, double parallel = 0.0)
{
    CCompChannelSettings record;
    record.m_fn_type = 17;
    record.m_extra_param = std::move(extra);
    record.m_param[1] = parallel;
    return record;
}

// ---- PV-loop volume constants

TEST(PvVolumeRecord, StoresAlphaRhoAndLengthInTheirScales)
{
    using namespace pvvolume;
    // One row per layout and unit. The fields are alpha, rho, length, parallel value and rho
    // units, in that order; the extra list is alpha, stored rho, length and units index. A false
    // "full" means the parallel-volume layout, which stores zeros for rho and length.
    struct Case
    {
        bool full;
        Fields fields;
        std::vector<double> extra;
        double factor;
    };
    // Rho is stored on one common scale: Ohm-cm times 100, microsiemens as 1e6 / rho, millisiemens
    // as 1000 / rho. So 150 becomes 15000, and 2000 becomes 500 or 0.5. The full factor is then
    // stored rho * length squared * 1e-5 / alpha, for example 15000 * 25 * 1e-5 / 1 = 3.75. The
    // short layout uses 1 / alpha, so alpha 4 gives 0.25.
    const Case cases[] = {
        {false, {4.0, 0, 0, 12.5, RHO_OHM_CM}, {4, 0, 0, 0}, 0.25},
        {true, {1.0, 150, 5, 3.0, RHO_OHM_CM}, {1, 15000, 5, 0}, 3.75},
        {true, {2.0, 2000, 4, 3.0, RHO_MICRO_S}, {2, 500, 4, 1}, 500 * 16 * 1e-5 / 2},
        {true, {1.0, 2000, 4, 3.0, RHO_MILLI_S}, {1, 0.5, 4, 2}, 0.5 * 16 * 1e-5},
    };
    for (const Case& c : cases) {
        // Six old values show that Store replaces the whole list with its four entries rather than
        // writing over the front of it.
        CCompChannelSettings record = PvRecord({9, 9, 9, 9, 9, 9});
        // These three values are markers for parts of the record that Store has to leave alone.
        record.m_param[0] = 250;
        record.m_param[3] = 7;
        record.m_raw_ch[0] = 3;
        // An empty refusal text means the fields are accepted. Refusal comes before Store because
        // Store divides by alpha and, for the siemens units, by rho.
        EXPECT_TRUE(Refusal(c.fields, c.full).empty());
        Store(c.fields, c.full, record);
        EXPECT_EQ(record.m_extra_param, c.extra);
        EXPECT_EQ(record.m_param[1], c.fields.parallel);
        EXPECT_DOUBLE_EQ(record.m_param[2], c.factor);
        EXPECT_EQ(record.m_param[0], 250);
        EXPECT_EQ(record.m_param[3], 7);
        EXPECT_EQ(record.m_raw_ch[0], 3);
        // The stored record shows the same fields again.
        const Fields back = Load(record, c.full);
        // Load undoes the scaling according to the stored units index: 500 with index 1 reads as
        // 1e6 / 500 = 2000 again.
        EXPECT_DOUBLE_EQ(back.rho, c.fields.rho);
        EXPECT_EQ(back.rho_units, c.fields.rho_units);
        EXPECT_EQ(back.alpha, c.fields.alpha);
    }
}

TEST(PvVolumeRecord, LoadsRecordsOfAnyLength)
{
    using namespace pvvolume;
    // A new entry: three values, rho shown as stored; OK then stores it a hundred times larger.
    Fields fields = Load(PvRecord({1, 1, 4}), true);
    EXPECT_EQ(fields.alpha, 1);
    EXPECT_EQ(fields.rho, 1);
    EXPECT_EQ(fields.length, 4);
    EXPECT_EQ(fields.rho_units, RHO_OHM_CM);
    CCompChannelSettings record = PvRecord({1, 1, 4});
    Store(fields, true, record);
    EXPECT_EQ(record.m_extra_param[1], 100);
    // The factor uses the rho just stored: 100 * 4 * 4 * 1e-5 / 1 = 0.016.
    EXPECT_DOUBLE_EQ(record.m_param[2], 0.016);

    // Without extra values the parallel value is still shown.
    fields = Load(PvRecord({}, 33.0), true);
    // With no extra list alpha reads as 0, which Refusal rejects, so such a record cannot be
    // confirmed until an alpha is entered.
    EXPECT_EQ(fields.alpha, 0);
    EXPECT_EQ(fields.parallel, 33.0);
    // The parallel-volume layout reads no rho.
    fields = Load(PvRecord({2, 15000, 5, 0}), false);
    EXPECT_EQ(fields.rho, 0);
    // Units indexes that name no units read as Ohm-cm.
    for (double units : {-1.0, 3.0, 40.0, std::nan("")}) {
        fields = Load(PvRecord({1, 15000, 5, units}), true);
        EXPECT_EQ(fields.rho_units, RHO_OHM_CM);
        // Falling back to Ohm-cm also picks its scale, so the stored 15000 reads as 15000 / 100 =
        // 150.
        EXPECT_EQ(fields.rho, 150);
    }
}

TEST(PvVolumeRecord, RefusesFactorsThatDivideByZero)
{
    using namespace pvvolume;
    // Alpha divides the factor in both layouts, so 0 is refused in each.
    EXPECT_FALSE(Refusal({0.0, 150, 5, 0, RHO_OHM_CM}, true).empty());
    EXPECT_FALSE(Refusal({0.0, 0, 0, 0, RHO_OHM_CM}, false).empty());
    // In the siemens units rho is a divisor, as in 1e6 / rho, so 0 cannot be stored.
    EXPECT_FALSE(Refusal({1.0, 0, 5, 0, RHO_MICRO_S}, true).empty());
    EXPECT_FALSE(Refusal({1.0, 0, 5, 0, RHO_MILLI_S}, true).empty());
    // Ohm-cm multiplies rho, so 0 merely gives a factor of 0 and is accepted.
    EXPECT_TRUE(Refusal({1.0, 0, 5, 0, RHO_OHM_CM}, true).empty());
    // The parallel-volume layout has no rho to refuse.
    EXPECT_TRUE(Refusal({1.0, 0, 0, 0, RHO_MICRO_S}, false).empty());
}

// ---- Admittance

TEST(AdmittanceRecord, NewEntryRoundTripsAndMatchesTheDefaults)
{
    CAcquisitionSettings settings;
    settings.m_analog_units.assign(2, CChannelUnitsSettings());
    CChannelUnitsSettings units;
    // The menu id is the first id of function 17 plus 2. That same 2 is passed to Load and Store
    // below as the form, so the three have to agree.
    const CCompChannelSettings fresh =
        settings.GetCompChannelSettings(m_Comp_fn_MENU_ID_START[17] + 2, 0, &units);
    // The defaults exist in two places, the settings' new record and the admittance module. This
    // comparison keeps them from drifting apart.
    EXPECT_EQ(fresh.m_extra_param, admittance::NewEntryExtraParams());

    const admittance::Fields fields = admittance::Load(fresh, 2);
    EXPECT_EQ(fields.species, 0);
    EXPECT_EQ(fields.sigma_epsilon, 120);
    EXPECT_EQ(fields.gb_es, 1635);
    EXPECT_EQ(fields.gb_ed, 2345);
    EXPECT_EQ(fields.stroke_volume, 25);
    EXPECT_EQ(fields.segment_length, 4.5);
    EXPECT_EQ(fields.blood_resistivity, 2);
    // Cells are kept as text, as a user would type them, two to a row; index 9 is the second
    // column of the fifth row.
    EXPECT_EQ(fields.cells[0], wxT("500"));
    EXPECT_EQ(fields.cells[9], wxT("0.5"));
    CCompChannelSettings back = fresh;
    admittance::Store(fields, 2, back, &units);
    // Exact equality is intended: turning the numbers into cell text and back may not lose a
    // digit, or opening and confirming a record would change it.
    EXPECT_EQ(back.m_extra_param, fresh.m_extra_param);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.m_param[i], fresh.m_param[i]);
    // Store also sets the units of the channel; form 2 with the small species gives microlitres.
    EXPECT_EQ(units.m_unit_name, wxT("uL"));
}

TEST(AdmittanceRecord, LargeAnimalUnitsAndConductanceForms)
{
    // Three values are too few for a table, so none of them is shown. The 11 and 12 below are
    // markers for the two parameters that belong to the volume form.
    CCompChannelSettings record = PvRecord({1, 2, 3});
    record.m_param[3] = 11;
    record.m_param[4] = 12;
    admittance::Fields fields = admittance::Load(record, 3);
    // A short list shows the preset of the species; the conductance forms keep the volume fields.
    EXPECT_EQ(fields.cells[0], wxT("500"));
    fields.species = 1;
    admittance::FillPresetTable(1, fields);
    // An edited volume field must not leak into the record through form 3: the markers 11 and 12
    // are still there after Store.
    fields.gb_es = 99;
    CChannelUnitsSettings units;
    admittance::Store(fields, 3, record, &units);
    // The species is stored times ten, so species 1 becomes 10.
    EXPECT_EQ(record.m_param[2], 10);
    EXPECT_EQ(record.m_param[3], 11);
    EXPECT_EQ(record.m_param[4], 12);
    // The list grows from three values to fifteen: twelve for the table, then three more that are
    // filled with 1 when the record had none.
    EXPECT_EQ(record.m_extra_param.size(), 15u);
    EXPECT_EQ(record.m_extra_param[0], 4000);
    EXPECT_EQ(record.m_extra_param[1], 0);
    EXPECT_EQ((std::vector<double>(record.m_extra_param.begin() + 12, record.m_extra_param.end())),
              (std::vector<double> {1, 1, 1}));
    EXPECT_EQ(units.m_unit_name, wxT("mS"));
    EXPECT_EQ(units.m_default_unit_name, wxT("mS"));
    // The second argument is the stored species value, 10 rather than 1. It selects mL instead of
    // uL in form 2.
    EXPECT_EQ(admittance::ChannelUnits(2, 10), wxT("mL"));
    EXPECT_EQ(admittance::ChannelUnits(4, 0), wxT("uS"));

    // A longer list is cut to fifteen values.
    record.m_extra_param.assign(40, 7.0);
    // A null units pointer is allowed and skips the units update. The last value stays 7, so an
    // existing tail is kept rather than reset to 1.
    admittance::Store(admittance::Load(record, 4), 4, record, nullptr);
    EXPECT_EQ(record.m_extra_param.size(), 15u);
    EXPECT_EQ(record.m_extra_param[14], 7.0);
}

TEST(AdmittanceRecord, OddStoredValuesAndCells)
{
    // A stored species is divided by ten and cut to a whole number, and only 0 and 1 count. So
    // 19.9 gives 1, while 25 gives 2, which names no species and falls back to 0.
    for (double stored : {-10.0, 25.0, 1e300, std::nan(""), 5.0})
        EXPECT_EQ(admittance::SpeciesOf(stored), 0) << stored;
    EXPECT_EQ(admittance::SpeciesOf(19.9), 1);
    // A length outside the range does not go to the nearest limit: 150 shows as 0.5, not 100. The
    // upper limit itself is still accepted.
    for (double length : {0.2, 150.0, std::nan("")})
        EXPECT_EQ(admittance::ShownSegmentLength(length), 0.5) << length;
    EXPECT_EQ(admittance::ShownSegmentLength(100.0), 100.0);
    struct Cell
    {
        const char* text;
        double value;
    };
    // The second argument of CellValue is the fallback, so 1000 marks a text that was not taken as
    // a number. Blanks around a number are ignored, but trailing letters, an overflow such as
    // 1e999 and a comma in the "C" locale reject the whole text.
    for (const Cell& c : {Cell {"", 1000}, Cell {"abc", 1000}, Cell {"1e999", 1000}, Cell {" 250 ", 250},
                          Cell {"2.5e3", 2500}, Cell {"12abc", 1000}, Cell {"0,5", 1000}})
        EXPECT_EQ(admittance::CellValue(wxString::FromUTF8(c.text), 1000), c.value) << c.text;
    {
        // The locale's decimal comma is read as the user typed it.
        testsupport::CommaLocale comma;
        // The comma check cannot be skipped here: a missing locale fails the test and names the
        // script that provides it.
        ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
        EXPECT_EQ(admittance::CellValue(wxT("0,5"), 1000), 0.5);
        // Under a comma locale the point still works, so preset texts such as "0.5" keep their
        // value.
        EXPECT_EQ(admittance::CellValue(wxT("0.5"), 1000), 0.5);
    }
}

// A table that holds a cell that is no number is refused, naming the cell's column and row; a whole one
// passes.
TEST(AdmittanceRecord, ACellThatIsNoNumberIsNamed)
{
    admittance::Fields fields;
    admittance::FillPresetTable(0, fields);
    const wxString titles[2] = {wxT("Magnitude (uS)"), wxT("Phase (deg)")};
    int row = -1, column = -1;
    EXPECT_TRUE(admittance::CellRefusal(fields, titles, &row, &column).empty());
    // Index 2 * 3 + 1 = 7 is row 3, column 1, counted from 0. The message counts rows from 1 and
    // says row 4.
    fields.cells[2 * 3 + 1] = wxT("abc");
    EXPECT_EQ(admittance::CellRefusal(fields, titles, &row, &column),
              wxT("\"Phase (deg), row 4\" needs a number; \"abc\" is not one. The field keeps its value."));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 1);
    // The bad cell at index 7 is still there, so this also shows that the first bad cell in table
    // order is the one reported. An empty cell is refused here, although CellValue would replace
    // it with its fallback.
    fields.cells[0] = wxString();
    EXPECT_NE(admittance::CellRefusal(fields, titles, &row, &column).Find(wxT("\"Magnitude (uS), row 1\"")), wxNOT_FOUND);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
}

// ---- Parallel volume

std::vector<parallelvolume::Cycle> Cycles(std::vector<double> edv, std::vector<double> esv)
{
    // The loop runs over edv, so esv needs at least as many values.
    std::vector<parallelvolume::Cycle> cycles;
    for (size_t i = 0; i < edv.size(); ++i)
        cycles.push_back({edv[i], esv[i]});
    return cycles;
}

TEST(ParallelVolume, FitAndTexts)
{
    // The data lie exactly on ESV = 0.5 * EDV + 10.
    const auto cycles = Cycles({100, 110, 120, 130}, {60, 65, 70, 75});
    const auto fit = parallelvolume::FitCycles(cycles);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->slope, 0.5, 1e-12);
    EXPECT_NEAR(fit->intercept, 10, 1e-9);
    // The parallel volume is where the line meets ESV = EDV: 10 / (1 - 0.5) = 20.
    EXPECT_NEAR(fit->parallel, 20, 1e-9);
    // The flag switches the wording from volume to conductance; the numbers come from the same
    // fit.
    const auto volume = parallelvolume::TextsOf(*fit, false, wxT("uL"));
    EXPECT_EQ(volume.parallel, wxT("Parallel Volume = 20.000000 uL"));
    EXPECT_EQ(volume.equation, wxT("Equation: Ves = 0.500000*Ved + 10.000000"));
    EXPECT_EQ(volume.r, wxT("R Value = 1.000000"));
    EXPECT_EQ(volume.sse, wxT("Sum of Squared Errors = 0.000000"));
    const auto conductance = parallelvolume::TextsOf(*fit, true, wxT("uMho"));
    EXPECT_EQ(conductance.parallel, wxT("Parallel Conductance = 20.000000 uMho"));
    EXPECT_EQ(conductance.equation, wxT("Equation: Ges = 0.500000*Ged + 10.000000"));

    // The common scale: EDVs up to 133 on x, ESVs from 60 to 75 on y, never above 0 below.
    const auto scale = parallelvolume::CommonScale(cycles, *fit);
    // The top equals the largest EDV, 130, plus a tenth of the spread of 30.
    EXPECT_NEAR(scale.top, 133, 1e-9);
    EXPECT_NEAR(scale.bottom, 0, 1e-9);
    const auto plot = parallelvolume::PlotOf(cycles, *fit, scale);
    ASSERT_EQ(plot.points.size(), 4u);
    // Plot positions are fractions of the common scale, so x and y share the divisor 133 and the
    // line runs from x = 0 to x = 133.
    EXPECT_NEAR(plot.points[0].x, 100.0 / 133, 1e-9);
    EXPECT_NEAR(plot.points[0].y, 60.0 / 133, 1e-9);
    EXPECT_NEAR(plot.line[0].y, 10.0 / 133, 1e-9);
    EXPECT_NEAR(plot.line[1].y, (0.5 * 133 + 10) / 133, 1e-9);
}

TEST(ParallelVolume, FitsNothingWithoutALine)
{
    // One cycle, equal EDVs, a slope of 1.
    EXPECT_FALSE(parallelvolume::FitCycles(Cycles({100}, {60})));
    EXPECT_FALSE(parallelvolume::FitCycles(Cycles({100, 100, 100}, {60, 61, 62})));
    EXPECT_FALSE(parallelvolume::FitCycles(Cycles({100, 110, 120}, {60, 70, 80})));
    // A NaN would spread through every sum of the fit, so it has to end in no result.
    EXPECT_FALSE(parallelvolume::FitCycles(Cycles({100, std::nan("")}, {60, 70})));
}

TEST(ParallelVolume, CyclesOfARecordingBetweenTheCursors)
{
    const setuptest::PvWaves waves = setuptest::MakePvWaves(6);
    // The working array has two values per recorded point, so the point count n is passed
    // separately and must not be taken from work.size().
    const int n = static_cast<int>(waves.pressure.size());
    const std::vector<float> work = parallelvolume::WorkingArray(waves.pressure, waves.volume);
    ASSERT_EQ(work.size(), 2u * n);
    // A trough every 40 points.
    EXPECT_EQ(parallelvolume::CycleBoundaries(work, n, 0, n), (std::vector<int> {4, 44, 84, 124, 164, 204}));
    // Only boundaries strictly between the cursors; cursor 2 left of cursor 1 runs to the end.
    EXPECT_EQ(parallelvolume::CycleBoundaries(work, n, 40, 160), (std::vector<int> {44, 84, 124}));
    EXPECT_EQ(parallelvolume::CycleBoundaries(work, n, 90, 10), (std::vector<int> {124, 164, 204}));

    // One row per pair of boundaries: the display values one point after the trough and one point
    // before the pressure peak, divided by alpha.
    const float top = 300.0f, bottom = -100.0f;
    // Turns a stored volume into its display value, bottom + v * (top - bottom): 0.5 becomes -100
    // + 0.5 * 400 = 100.
    auto shown = [&](int k, int j) { return bottom + setuptest::PvVolumeAt(k, j) * (top - bottom); };
    for (double alpha : {1.0, 2.0}) {
        const auto result = parallelvolume::Calculate(work, n, 0.0f, static_cast<float>(n), top, bottom, alpha);
        ASSERT_TRUE(result);
        // Six boundaries make five pairs, hence five rows.
        ASSERT_EQ(result->cycles.size(), 5u);
        for (int k = 1; k <= 5; ++k) {
            // Rows count from 0 and the wave cycles compared here from 1, hence k - 1.
            EXPECT_NEAR(result->cycles[k - 1].edv, shown(k, 1) / alpha, 1e-3) << k;
            EXPECT_NEAR(result->cycles[k - 1].esv, shown(k, 19) / alpha, 1e-3) << k;
        }
        EXPECT_NEAR(result->fit.r, 1.0, 1e-6);
    }
    const auto one = parallelvolume::Calculate(work, n, 0.0f, static_cast<float>(n), top, bottom, 1.0);
    const auto two = parallelvolume::Calculate(work, n, 0.0f, static_cast<float>(n), top, bottom, 2.0);
    // Alpha divides EDV and ESV alike, so the slope stays and the intercept halves, and the
    // parallel volume with it. The tolerance is relative to the size of that value.
    EXPECT_NEAR(two->fit.parallel, one->fit.parallel / 2, 1e-6 * std::fabs(one->fit.parallel));

    // Equal cursors, a stretch with one boundary, alpha 0 and an empty recording find nothing.
    EXPECT_FALSE(parallelvolume::Calculate(work, n, 100.0f, 100.0f, top, bottom, 1.0));
    // Between 50 and 100 lies the boundary at 84 alone, and one boundary makes no cycle.
    EXPECT_FALSE(parallelvolume::Calculate(work, n, 50.0f, 100.0f, top, bottom, 1.0));
    EXPECT_FALSE(parallelvolume::Calculate(work, n, 0.0f, static_cast<float>(n), top, bottom, 0.0));
    EXPECT_FALSE(parallelvolume::Calculate({}, 0, 0.0f, 10.0f, top, bottom, 1.0));
    // Cursors beyond any index are taken as whole points.
    EXPECT_TRUE(parallelvolume::Calculate(work, n, -1e30f, -5.0f, top, bottom, 1.0));
}

} // namespace pvsetupcores
