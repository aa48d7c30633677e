/*
 * Holds the fixed texts of the program's choice lists and the gain tables of the amplifiers, with
 * the functions that look values up in them. Choices are known by their position: the maker and
 * model numbers index the name lists and the table lists alike, so these must keep the same order.
 * To correct a sample, GainTelegraphTableFor first picks the table of an amplifier, then
 * GainTelegraphRescale finds the step for the telegraph voltage and scales the signal. The data is
 * constant and the functions keep no state.
 */
#include "common/ChoiceLists.h"

#include <cmath>

#include <wx/translation.h>

// wxTRANSLATE only marks a text for the message catalogues; the array holds the untranslated text,
// and code that shows it has to translate it. The array size is fixed by the constant, so a
// missing entry would compile and leave an empty string at the end.
const wxString m_stim_protocols_comboStrings[STIM_PROTOCOL_COUNT] = {
    wxTRANSLATE("Off"),         wxTRANSLATE("Pulse"),          wxTRANSLATE("Train"),
    wxTRANSLATE("Constant"),    wxTRANSLATE("Step"),           wxTRANSLATE("Ramp"),
    wxTRANSLATE("Triangle"),    wxTRANSLATE("Custom_Voltage"), wxTRANSLATE("HV Train mA"),
    wxTRANSLATE("Custom_Time_Voltage"), wxTRANSLATE("S1-S2-S3"),
};

const wxString m_num_stim_comboStrings[NUM_STIM_OUTPUTS] = {
    wxTRANSLATE("Stim 1"), wxTRANSLATE("Stim 2"), wxTRANSLATE("Stim 3"), wxTRANSLATE("Stim 4"),
};

// The blank at the end of "Trigger " is part of the text that the catalogues are searched for;
// without it an existing translation would no longer be found.
const wxString m_start_comboStrings[START_MODE_COUNT] = {
    wxTRANSLATE("User"), wxTRANSLATE("Timed"), wxTRANSLATE("Trigger "), wxTRANSLATE("Channel"),
    wxTRANSLATE("Dig Input"),
};

const wxString m_stop_comboStrings[STOP_MODE_COUNT] = {
    wxTRANSLATE("User"), wxTRANSLATE("Timed"),
};

const wxString m_reset_type_comboStrings[RESET_TYPE_COUNT] = {
    wxTRANSLATE("No Reset"),      wxTRANSLATE("Reset After"), wxTRANSLATE("Reset Every Cycle"),
    wxTRANSLATE("Time Constant"), wxTRANSLATE("Average"),
};

const wxString Data_Separator_String[DATA_SEPARATOR_COUNT] = {
    "    ", "\t", ", ", "; ", ": ",
};

// Gives the first listed speed that is not below the request, which is the nearest one above only
// while the list ascends. With a list of 1, 2, 5 a request of 3 would give 5, and so would 9, as
// the last value is the ceiling. The negated comparison makes NaN give the first value.
int SpeedAtLeast(double speed)
{
    for (int value : m_speed_combo_values)
        if (!(value < speed))
            return value;
    return m_speed_combo_values[SPEED_COMBO_COUNT - 1];
}

// The positions are the maker numbers that GainTelegraphTableFor switches on.
const wxString GT_Manufacturers[GT_MANUFACTURER_COUNT] = {
    wxTRANSLATE("Warner"), wxTRANSLATE("Dagan"), wxTRANSLATE("Misc"),
};

const wxString GT_Warner_Amps[GT_WARNER_AMP_COUNT] = {
    wxTRANSLATE("PC501"), wxTRANSLATE("PC505"), wxTRANSLATE("BC525C"), wxTRANSLATE("BC525D"),
    wxTRANSLATE("OC725"), wxTRANSLATE("OC725A"), wxTRANSLATE("OC725B"), wxTRANSLATE("OC725C"),
};

const wxString GT_Dagan_Amps[GT_DAGAN_AMP_COUNT] = {
    wxTRANSLATE("PC-ONE x100"), wxTRANSLATE("PC-ONE x10"),  wxTRANSLATE("PC-ONE x1"),
    wxTRANSLATE("PC-ONE x0.1"), wxTRANSLATE("3900A x 1"),   wxTRANSLATE("3900A x 0.1"),
    wxTRANSLATE("CHEM-CLAMP"),  wxTRANSLATE("TEV_200A"),    wxTRANSLATE("CA-1B x0.05"),
    wxTRANSLATE("CA-1B x0.1"),  wxTRANSLATE("CA-1B x0.5"),  wxTRANSLATE("CA-1B x 1"),
    wxTRANSLATE("CA-1B x 5"),   wxTRANSLATE("CA-1B x 10"),  wxTRANSLATE("CA-1B x 50"),
    wxTRANSLATE("CA-1B x 100"),
};

const wxString GT_MIsc_Amps[GT_MISC_AMP_COUNT] = {
    wxTRANSLATE("TEV_200"),
};

// Gain steps of the amplifiers. Thresholds are telegraph voltages in volts.
constexpr GainTelegraphTable GTWarnerPC501 = {
    21, 1,
    {0.1, 0.2, 0.5, 1, 2, 5, 10, 1, 2, 5, 10, 20, 50, 100, 10, 20, 50, 100, 200, 500, 1000},
    {0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7, 1.9, 2.1, 2.3, 2.5, 2.7, 2.9, 3.1, 3.3, 3.5, 3.7,
     3.9, 4.1, 4.3},
};
// The fields are the step count, the factor, the gains and the upper voltage limit of each step.
// At 1.0 V the first limit above is 1.2, the third, so the gain is 0.1 and the signal is
// multiplied by 10.
constexpr GainTelegraphTable GTWarnerPC505 = {
    15, 1,
    {1, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000},
    {0.3, 0.75, 1.2, 1.7, 2.2, 2.7, 3.2, 3.7, 4.2, 4.7, 5.2, 5.7, 6.2, 6.7, 7.2},
};
constexpr GainTelegraphTable GTWarnerBC525C = {
    8, 1,
    {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000},
    {0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7},
};
// The first limit is 2.7 V, so any lower voltage, zero included, counts as gain 1.
constexpr GainTelegraphTable GTWarnerBC525D = {
    8, 1,
    {1, 2, 5, 10, 20, 50, 100, 200},
    {2.7, 3.2, 3.7, 4.2, 4.7, 5.2, 5.7, 6.2},
};
constexpr GainTelegraphTable GTWarnerOC725 = {
    7, 1,
    {0.1, 0.2, 0.5, 1, 2, 5, 10},
    {0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3},
};
constexpr GainTelegraphTable GTWarnerOC725C = {
    13, 1,
    {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100},
    {0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7, 1.9, 2.1, 2.3, 2.5, 2.7},
};

// Limits shared by several tables, 0.4 V apart: 1.0 V falls in the third step, whose limit is 1.2.
#define PLOTRELLA_GT_STEPS_04 {0.4, 0.8, 1.2, 1.6, 2, 2.4, 2.8, 3.2}
#define PLOTRELLA_GT_PCONE_GAINS {100, 200, 500, 1000, 2000, 5000, 10000, 20000}
#define PLOTRELLA_GT_CA1B_GAINS {1000, 2000, 5000, 10000, 20000, 50000, 100000, 500000}

// The four PC-ONE tables differ only in the factor. At 1.0 V the gain is 500, so this one
// multiplies the signal by 100 / 500 = 0.2, and the 0.1 table by 0.1 / 500 = 0.0002.
constexpr GainTelegraphTable GTDaganPCONE_100 = {8, 100, PLOTRELLA_GT_PCONE_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganPCONE_10 = {8, 10, PLOTRELLA_GT_PCONE_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganPCONE_1 = {8, 1, PLOTRELLA_GT_PCONE_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganPCONE_01 = {8, 0.1, PLOTRELLA_GT_PCONE_GAINS, PLOTRELLA_GT_STEPS_04};
// For the 3900A the ratio is in the gains and the factor stays 1: the third step is 5000 here and
// 500 in the x0.1 table.
constexpr GainTelegraphTable GTDagan3900Ax1 = {
    8, 1, {1000, 2000, 5000, 10000, 20000, 50000, 100000, 500000}, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDagan3900Ax01 = {
    8, 1, {100, 200, 500, 1000, 2000, 5000, 10000, 50000}, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCHEMCLAMP = {8, 1, PLOTRELLA_GT_PCONE_GAINS, PLOTRELLA_GT_STEPS_04};
// Eight thresholds stored, seven steps counted.
constexpr GainTelegraphTable GT_Dagan_TEV_200 = {
    7, 1, {50, 100, 500, 1000, 2000, 5000, 10000}, PLOTRELLA_GT_STEPS_04};
// The CA-1B tables store eight steps and count six: only the first six take part.
constexpr GainTelegraphTable GTDaganCA_1B_005 = {6, 0.05, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
// With six counted steps the last limit is 2.4 V; from there on the signal passes unchanged. At
// 1.0 V this table multiplies by 0.1 / 5000.
constexpr GainTelegraphTable GTDaganCA_1B_01 = {6, 0.1, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_05 = {6, 0.5, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_1 = {6, 1, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_5 = {6, 5, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_10 = {6, 10, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_50 = {6, 50, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
constexpr GainTelegraphTable GTDaganCA_1B_100 = {6, 100, PLOTRELLA_GT_CA1B_GAINS, PLOTRELLA_GT_STEPS_04};
// Has a gain of 200 as its third step, which GT_Dagan_TEV_200 lacks, so from 0.8 V on the two
// tables give different results.
constexpr GainTelegraphTable GT_TEV_200 = {
    8, 1, {50, 100, 200, 500, 1000, 2000, 5000, 10000}, PLOTRELLA_GT_STEPS_04};
// No counted step: every sample passes unchanged.
constexpr GainTelegraphTable GT_default = {0, 1, {1}, {5}};

#undef PLOTRELLA_GT_STEPS_04
#undef PLOTRELLA_GT_PCONE_GAINS
#undef PLOTRELLA_GT_CA1B_GAINS

namespace {

// Same order as GT_Warner_Amps; OC725, OC725A and OC725B share one table. A name added without its
// table here would leave a null pointer that GainTelegraphTableFor dereferences.
const GainTelegraphTable* const kWarnerTables[GT_WARNER_AMP_COUNT] = {
    &GTWarnerPC501, &GTWarnerPC505, &GTWarnerBC525C, &GTWarnerBC525D,
    &GTWarnerOC725, &GTWarnerOC725, &GTWarnerOC725,  &GTWarnerOC725C,
};

// Same order as GT_Dagan_Amps; an entry moved in only one of the two lists would scale signals
// with another amplifier's gains.
const GainTelegraphTable* const kDaganTables[GT_DAGAN_AMP_COUNT] = {
    &GTDaganPCONE_100, &GTDaganPCONE_10, &GTDaganPCONE_1,  &GTDaganPCONE_01,
    &GTDagan3900Ax1,   &GTDagan3900Ax01, &GTDaganCHEMCLAMP, &GT_Dagan_TEV_200,
    &GTDaganCA_1B_005, &GTDaganCA_1B_01, &GTDaganCA_1B_05, &GTDaganCA_1B_1,
    &GTDaganCA_1B_5,   &GTDaganCA_1B_10, &GTDaganCA_1B_50, &GTDaganCA_1B_100,
};

} // namespace

// An unknown maker or a model out of range gives GT_default, so the caller always gets a usable
// table. The reference is to static data and needs no release.
const GainTelegraphTable& GainTelegraphTableFor(int maker, int model)
{
    switch (maker)
    {
    case 0:
        if (model >= 0 && model < GT_WARNER_AMP_COUNT)
            return *kWarnerTables[model];
        break;
    case 1:
        if (model >= 0 && model < GT_DAGAN_AMP_COUNT)
            return *kDaganTables[model];
        break;
    case 2:
        if (model == 0)
            return GT_TEV_200;
        break;
    default:
        break;
    }
    return GT_default;
}

double GainTelegraphRescale(const GainTelegraphTable& table, double signal, double telegraph)
{
    // The count comes from a constant table, but never step past the stored arrays.
    const int count = table.count < 0 ? 0 : (table.count > 22 ? 22 : table.count);
    // Takes the first step whose limit lies strictly above the voltage, so the limits must ascend
    // and a voltage equal to a limit belongs to the next step. With GTWarnerPC501, 0.5 V passes
    // the limits 0.3 and 0.5, stops at 0.7 with gain 0.5 and doubles the signal.
    for (int i = 0; i < count; ++i)
        if (table.threshold[i] > telegraph)
            return signal * table.factor / table.gain[i];
    // Reached at or above the last counted limit, with no counted steps, or for a NaN voltage; the
    // factor is not applied either.
    return signal;
}
