// The metabolic module's record, automatic channel choice, BTPS correction, column ranges and
// report.
#include "analysis/CMetabolicSetup.h"

#include <gtest/gtest.h>

#include "common/FunctionCatalogue.h"
#include "model/CCompChannelSettings.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Values = CMetabolicSetup::Values;

// Takes CMetabolicSetup from the stored record to the report text. Save turns a Values into the
// two number lists of a COfflineCalcData; Load turns them back, choosing channels by title and
// unit where the record has none and completing short lists in the record itself. BTPSFactor
// derives a factor from a channel's spirometry settings, CorrectBTPS scales the volume columns by
// the factor it is given, and NoteText prints a maximum found by ComputeRanges. Titles numbers its
// names from 0, so an expected channel id is a position in that list.
std::map<int, wxString> Titles(std::initializer_list<const char*> titles)
{
    std::map<int, wxString> out;
    int id = 0;
    for (const char* t : titles)
        out[id++] = wxString::FromUTF8(t);
    return out;
}

// The pointer is handed on, so the caller's vector must live until the report text has been built.
// A null one leaves the pressure, temperature and humidity lines out of the report.
CMetabolicSetup::ReportInput Report(const std::vector<double>* extra = nullptr)
{
    CMetabolicSetup::ReportInput in;
    in.date = wxT("1/2/2026");
    in.name = wxT("Jane Doe");
    in.protocol = wxT("ramp");
    in.sex = wxT("Female");
    in.extra = extra;
    return in;
}

} // namespace

TEST(MetabolicSetup, SaveAndLoadKeepPoundsAndNoneAndRoundTrip)
{
    Values v;
    v.channels[CMetabolicSetup::HEART_RATE] = CMetabolicSetup::NONE;
    v.channels[CMetabolicSetup::ENERGY] = 3;
    // Units of 1 mean pounds for the weight and inches for the height.
    v.weight_units = 1;
    v.weight = 176;
    v.height_units = 1;
    v.height = 63;
    v.sex = 1;
    COfflineCalcData record;
    CMetabolicSetup::Save(v, record);
    // The first five entries are the channels for O2, CO2, volume, heart rate and energy, with -1
    // for none. The last three are the sex and the two unit flags, all 1 here.
    EXPECT_EQ(record.m_channels, (std::vector<int32_t>{0, 0, 0, -1, 3, 1, 1, 1}));
    ASSERT_EQ(record.m_params.size(), 7u);
    // The weight is stored in kilograms whatever its unit, 176 / 2.2 = 80, while the height is
    // stored as entered, 63 inches. Load must therefore convert only the weight back.
    EXPECT_DOUBLE_EQ(record.m_params[3], 80.0);
    EXPECT_DOUBLE_EQ(record.m_params[4], 63.0);
    // The order is inspired O2, inspired CO2, averaging time, weight, height, age and flow rate.
    // Load reads by position, so a changed order would misread stored records.
    EXPECT_EQ(record.m_params, (std::vector<double>{20.9, 0.04, 30, 176 / 2.2, 63, 30, 100}));

    Values back;
    // Four titles make ids 0 to 3, so the stored energy channel 3 still exists and is kept.
    CMetabolicSetup::Load(record, Titles({"a", "b", "c", "d"}), back);
    EXPECT_EQ(back.weight, 176);
    EXPECT_EQ(back.weight_units, 1);
    EXPECT_EQ(back.height, 63);
    EXPECT_EQ(back.height_units, 1);
    EXPECT_EQ(back.sex, 1);
    EXPECT_EQ(back.channels[CMetabolicSetup::HEART_RATE], CMetabolicSetup::NONE);
    EXPECT_EQ(back.channels[CMetabolicSetup::ENERGY], 3);
}

TEST(MetabolicSetup, NewRecordsChooseChannelsByTitleWithFallbacks)
{
    struct Case
    {
        std::map<int, wxString> titles;
        std::vector<int> expected; // O2, CO2, volume, heart rate, energy
    };
    // Without a matching title O2 falls back to id 1, CO2 to id 0 and volume to id 3, or to 0 when
    // the list is too short for that id. Five unknown titles thus give 1, 0, 3, and three give 1,
    // 0, 0. Heart rate and energy have no such fallback and become -1.
    const Case cases[] = {
        {Titles({"Volume", "CO2", "O2"}), {2, 1, 0, -1, -1}},
        // CO2 is tested before O2, so the CO2 title never goes to O2.
        {Titles({"O2", "CO2"}), {0, 1, 0, -1, -1}},
        {Titles({"CO2", "O2"}), {1, 0, 0, -1, -1}},
        {Titles({"a", "b", "c", "d", "e"}), {1, 0, 3, -1, -1}},
        {Titles({"a"}), {0, 0, 0, -1, -1}},
        {Titles({"a", "b", "c"}), {1, 0, 0, -1, -1}},
        {Titles({"oxygen", "carbon dioxide", "Vol", "Heart Rate", "Watts"}), {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A list of one entry counts as new.
        for (const std::vector<int32_t>& channels : {std::vector<int32_t>{}, std::vector<int32_t>{7}}) {
            COfflineCalcData record;
            record.m_channels = channels;
            Values v;
            CMetabolicSetup::Load(record, c.titles, v);
            EXPECT_EQ(std::vector<int>(v.channels, v.channels + 5), c.expected) << c.titles.begin()->second;
            // Load writes the choice back, so the record ends with the full eight entries even if
            // it came with none or one.
            EXPECT_EQ(record.m_channels.size(), 8u);
        }
    }
}

// With the channels' units the volume is the breathing volume by unit, litres first: not the
// fourth channel (an O2 in %), not a heart's volume in mL titled "Vol"; without a channel in a
// volume unit the title and the fallbacks choose it as before.
TEST(MetabolicSetup, NewRecordsChooseTheVolumeByItsUnit)
{
    struct Case
    {
        std::map<int, wxString> titles;
        std::map<int, wxString> units;
        int volume;
    };
    // In the first case id 3 is in %, so the volume goes to id 4 in L. In the second, "litres" at
    // id 3 wins over the title "LV Vol" at id 0. The last two have no volume unit and reach id 3
    // by the title and by the fallback.
    const Case cases[] = {
        {Titles({"CO2", "O2", "Flow", "O2 (2)", "Spirometer"}), Titles({"%", "%", "L/s", "%", "L"}), 4},
        {Titles({"LV Vol", "CO2", "O2", "Spiro"}), Titles({"mL", "%", "%", "litres"}), 3},
        {Titles({"LV Vol", "CO2", "O2"}), Titles({"mL", "%", "%"}), 0},
        {Titles({"a", "b", "c", "Volume"}), Titles({"%", "%", "V", "V"}), 3},
        {Titles({"a", "b", "c", "d", "e"}), Titles({"%", "%", "%", "%", "%"}), 3},
    };
    for (const Case& c : cases) {
        COfflineCalcData record;
        Values v;
        CMetabolicSetup::Load(record, c.titles, v, c.units);
        EXPECT_EQ(v.channels[CMetabolicSetup::VOLUME], c.volume) << c.titles.begin()->second;
    }
    // The other roles keep their titles' choice.
    COfflineCalcData record;
    Values v;
    // "Vol" at id 0 would win by title, but its unit is V, so the volume goes to "Spiro" in L at
    // id 3.
    CMetabolicSetup::Load(record, Titles({"Vol", "CO2", "O2", "Spiro"}), v, Titles({"V", "%", "%", "L"}));
    EXPECT_EQ(std::vector<int>(v.channels, v.channels + 3), (std::vector<int>{2, 1, 3}));
}

TEST(MetabolicSetup, ShortOrBrokenNumberListsKeepTheControlsInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    COfflineCalcData record;
    // Only ids 0 and 1 exist. 99 becomes 0, the volume's default for so short a list, and 42
    // becomes -1, the heart rate's.
    record.m_channels = {1, 0, 99, 42, -1, 7, 3, -2};
    // Three numbers instead of seven count as no list at all: the stored one becomes seven zeros,
    // and neither 1, 2, 3 nor those zeros reach the controls.
    record.m_params = {1, 2, 3};
    Values v;
    CMetabolicSetup::Load(record, Titles({"a", "b"}), v);
    EXPECT_EQ(record.m_params, std::vector<double>(7, 0.0));
    const Values defaults;
    EXPECT_EQ(v.age, defaults.age);
    EXPECT_EQ(v.average, 30);
    EXPECT_EQ(v.height, 160);
    EXPECT_EQ(v.weight, 80);
    EXPECT_DOUBLE_EQ(v.insp_o2, 20.9);
    EXPECT_DOUBLE_EQ(v.insp_co2, 0.04);
    EXPECT_DOUBLE_EQ(v.flow_rate, 100.0);
    // Stored channels present are kept; gone ones take their role's default; flags out of 0..1
    // are ignored.
    EXPECT_EQ(std::vector<int>(v.channels, v.channels + 5), (std::vector<int>{1, 0, 0, -1, -1}));
    EXPECT_EQ(v.sex, 0);
    EXPECT_EQ(v.weight_units, 0);

    // With all seven present each number is judged alone. NaN leaves 20.9 in place, and the others
    // are brought to the nearest limit: -5 to 0, 400 to 150, 1e9 to 1000. 1e300 fits no integer
    // type, so its limit has to apply before any conversion to one.
    record.m_params = {nan, -5, 1e300, -1, 0.5, 400, 1e9};
    CMetabolicSetup::Load(record, Titles({"a", "b"}), v);
    EXPECT_DOUBLE_EQ(v.insp_o2, 20.9);
    EXPECT_DOUBLE_EQ(v.insp_co2, 0.0);
    EXPECT_EQ(v.average, 10000);
    EXPECT_EQ(v.weight, 1);
    EXPECT_EQ(v.height, 1);
    EXPECT_EQ(v.age, 150);
    EXPECT_DOUBLE_EQ(v.flow_rate, 1000.0);
}

// The first three numbers of extra are the barometric pressure in mmHg, the temperature in degrees
// C and the water vapour pressure in mmHg. The sub type says at which conditions the volume was
// measured and so selects the formula.
CCompChannelSettings SpiroVolume(int sub, std::vector<double> extra)
{
    CCompChannelSettings s;
    s.m_fn_type = COMP_FN_SPIROMETRY;
    s.m_sub_fn_type = sub;
    s.m_extra_param = std::move(extra);
    return s;
}

TEST(MetabolicSetup, BtpsFactorAndCorrection)
{
    // The gas law: a dry volume at 0 degrees C and 760 mmHg (STPD) taken to 37 degrees C at PB,
    // saturated (47 mmHg of water vapour), grows by 310/273 * 760/(PB - 47); a volume at ambient
    // temperature T and pressure with vapour pressure PH2O by 310/(273 + T) * (PB - PH2O)/(PB - 47);
    // a volume already at BTPS by 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double pb : {600.0, 700.0, 760.0, 800.0}) {
        const double stpd = 310.0 / 273.0 * 760.0 / (pb - 47.0);
        // Sub types 2 and 8 are STPD volumes, so the temperature and vapour pressure in the
        // settings must not change the result.
        for (int sub : {2, 8}) {
            const CCompChannelSettings s = SpiroVolume(sub, {pb, 22, 19.8, 0, 30, 50, 0});
            EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&s), stpd, 1e-12) << pb << " " << sub;
        }
        const CCompChannelSettings btps = SpiroVolume(7, {pb, 22, 19.8, 0, 30, 50, 0});
        EXPECT_DOUBLE_EQ(CMetabolicSetup::BTPSFactor(&btps), 1.0) << pb;
        for (int sub : {0, 1}) {
            const CCompChannelSettings atp = SpiroVolume(sub, {pb, 22, 19.8, 0, 30, 50, 0});
            // 295 is 273 + 22. At 760 mmHg this is 310/295 * 740.2/713, about 1.0909.
            EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&atp), 310.0 / 295.0 * (pb - 19.8) / (pb - 47.0), 1e-12) << pb;
        }
    }
    // At sea level 1.2104; at 600 mmHg 1.5606, at 630 mmHg 1.4803.
    const CCompChannelSettings sea = SpiroVolume(2, {760, 22, 19.8});
    EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&sea), 1.2104, 1e-4);
    // The fixed factor for a missing channel is the rounded 1.21038, so the two agree only to
    // about 1e-4.
    EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&sea), CMetabolicSetup::BTPSFactor(nullptr), 1e-4);
    const CCompChannelSettings p600 = SpiroVolume(2, {600, 22, 19.8});
    EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&p600), 1.5606, 1e-4);
    const CCompChannelSettings p630 = SpiroVolume(8, {630, 22, 19.8});
    EXPECT_NEAR(CMetabolicSetup::BTPSFactor(&p630), 1.4803, 1e-4);
    // Without a usable pressure, or on a channel that is no spirometry volume: the STPD factor at
    // 760 mmHg.
    for (const std::vector<double>& bad : std::vector<std::vector<double>>{{760, 22}, {47, 1, 1}, {10, 1, 1},
                                                                           {nan, 1, 1}, {-800, 1, 1}}) {
        // The first list lacks the vapour pressure. A pressure of 47 would divide by zero, 10 and
        // -800 would give a negative factor, and NaN would spread into all corrected volumes.
        const CCompChannelSettings s = SpiroVolume(2, bad);
        EXPECT_DOUBLE_EQ(CMetabolicSetup::BTPSFactor(&s), 1.2104);
    }
    CCompChannelSettings other = SpiroVolume(2, {600, 22, 19.8});
    // With the same numbers as p600 the factor would be 1.5606, so only the function type leads to
    // 1.2104 here.
    other.m_fn_type = COMP_FN_SPIROMETRY + 1;
    EXPECT_DOUBLE_EQ(CMetabolicSetup::BTPSFactor(&other), 1.2104);
    EXPECT_DOUBLE_EQ(CMetabolicSetup::BTPSFactor(nullptr), 1.2104);

    std::vector<std::vector<double>> bb = {std::vector<double>(18, 1.0)};
    // Mode 0 is breath by breath with 18 columns, where TV is column 11 and VE column 14. Mode 1,
    // the mixing chamber, has 15 columns and only VE, in column 11, is scaled.
    CMetabolicSetup::CorrectBTPS(bb, 0, 2.0);
    for (int c = 0; c < 18; ++c)
        EXPECT_DOUBLE_EQ(bb[0][c], c == 11 || c == 13 || c == 14 ? 2.0 : 1.0) << c;
    // The second row ends long before column 11, so it must be passed over rather than indexed.
    std::vector<std::vector<double>> mc = {std::vector<double>(15, 1.0), {1.0}};
    CMetabolicSetup::CorrectBTPS(mc, 1, 2.0);
    for (int c = 0; c < 15; ++c)
        EXPECT_DOUBLE_EQ(mc[0][c], c == 11 ? 2.0 : 1.0) << c;
}

TEST(MetabolicSetup, RangesStartAtZeroAndTheNoteShowsMaxVo2)
{
    std::vector<double> row(18, 0.0);
    row[4] = -3;
    row[5] = 12;
    row[14] = 40;
    row[11] = 0.8;
    std::vector<double> row2 = row;
    row2[4] = -1;
    row2[15] = std::numeric_limits<double>::infinity();
    const CMetabolicSetup::Ranges r = CMetabolicSetup::ComputeRanges({row, row2}, 0);
    // The maximum starts at 0, so -3 and -1 leave it there, while the minimum does follow the rows
    // down to -3.
    EXPECT_DOUBLE_EQ(r.rel_vo2.max, 0.0);
    EXPECT_DOUBLE_EQ(r.rel_vo2.min, -3.0);
    EXPECT_DOUBLE_EQ(r.rel_vco2.max, 12.0);
    EXPECT_DOUBLE_EQ(r.ve.max, 40.0);
    EXPECT_DOUBLE_EQ(r.tv.max, 0.8);
    // The infinite value in row2 is left out; taken in, it would make every axis scaled by this
    // range useless.
    EXPECT_DOUBLE_EQ(r.watts.max, 0.0);
    // No row holds 1.5 or 200: these two maxima are fixed and not taken from the data.
    EXPECT_DOUBLE_EQ(r.rer.max, 1.5);
    EXPECT_DOUBLE_EQ(r.hr.max, 200.0);
    EXPECT_EQ(CMetabolicSetup::NoteText(r).utf8_string(), "Max VO2 = 0 \n");
    // Mixing chamber: VE is column 11 and there is no TV.
    const CMetabolicSetup::Ranges m = CMetabolicSetup::ComputeRanges({row}, 1);
    // Column 14 still holds 40, so 0.8 shows that the mode, and not the row's length, chooses the
    // column.
    EXPECT_DOUBLE_EQ(m.ve.max, 0.8);
    EXPECT_DOUBLE_EQ(m.tv.max, 0.0);
}

// The report heads an export with decimal points: its numbers have points under any locale.
TEST(MetabolicSetup, ReportLinesFollowTheUnitsAndTheVolumeChannelInTheCLocale)
{
    for (const bool comma_locale : {false, true}) {
    SCOPED_TRACE(comma_locale ? "de_DE.UTF-8" : "C");
    // The optional lets only the second pass create the locale object, and ends it with that pass.
    std::optional<testsupport::CommaLocale> comma;
    if (comma_locale) {
        comma.emplace();
        // Without the locale the second pass would repeat the first and prove nothing about
        // decimal commas.
        ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    }
    Values v;
    v.height_units = 1;
    v.height = 63;
    v.weight_units = 1;
    v.weight = 176;
    const std::vector<double> extra = {760, 22, 19.8};
    const std::string text = CMetabolicSetup::ReportText(v, Report(&extra)).utf8_string();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the report begins with this text.
    EXPECT_EQ(text.rfind("\t\t***\t Metabolic Text Report \t***\nDate: 1/2/2026\nPatient Information\n"
                         "\tName:\tJane Doe\n\tAge:\t30\n\tSex:\tFemale\n",
                         0),
              0u)
        << text;
    // Both units are printed whichever was entered: 63 * 2.54 = 160.02 cm.
    EXPECT_NE(text.find("\tHeight:\t160.02 (cm) 63 (in)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tWeight:\t80 (kg) 176 (lb)\n"), std::string::npos);
    EXPECT_NE(text.find("\tBMI:\t31.2422 \n"), std::string::npos) << text; // 80 / 1.6002^2
    EXPECT_NE(text.find("\tAverage Every:\t30 (sec)\nTest Enviornment\n\tInsp. O2: \t20.90 %\n"
                        "\tInsp. CO2:\t0.04 %\n\tGas Analyzer flow rate:\t100 (ml/min)\n"
                        "\tBaro. Pressure:\t760.0 mmHg\n\tInsp. Temp:\t22.0 deg \n\tInsp. Humidity:\t19.8 mmHg\n\n"),
              std::string::npos)
        << text;
    const std::string plain = CMetabolicSetup::ReportText(Values(), Report()).utf8_string();
    // The defaults are metric, so the other unit is derived here: 160 / 2.54 = 62.9921 in and 80 *
    // 2.2 = 176 lb.
    EXPECT_NE(plain.find("\tHeight:\t160 (cm) 62.9921 (in)\n\tWeight:\t80 (kg) 176 (lb)\n"), std::string::npos);
    EXPECT_EQ(plain.find("Baro."), std::string::npos);
    CMetabolicSetup::Ranges r;
    r.rel_vo2.max = 42.5;
    EXPECT_EQ(CMetabolicSetup::NoteText(r).utf8_string(), "Max VO2 = 42.5 \n");
    }
}
