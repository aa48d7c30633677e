/*
 * Maps the ECG settings struct to and from a flat vector of doubles, and derives the beat window,
 * the species values and a text report from that same vector. The window, species and report
 * functions read the vector directly instead of loading the struct first, so they see stored
 * values without the clamping of LoadECGSettings. An index therefore has one meaning across load,
 * save, window, preset matching and report, and has to change in all of them together. No species
 * is stored: it is recognised by comparing entries 3, 4 and 5 with the preset table.
 */
#include "analysis/ECGSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "dsp/CAutoMarkCalculation.h"

namespace
{
// An entry past the end reads as 0, so code that goes through here accepts a record of any length,
// even an empty one.
double EcgEntry(const std::vector<double>& params, size_t index)
{
    return index < params.size() ? params[index] : 0.0;
}

// A stored value into an integer control: clamped into the range, then truncated toward zero.
void LoadInt(const std::vector<double>& params, size_t index, int low, int high, int& value)
{
    const double v = EcgEntry(params, index);
    // NaN has to leave before the cast: clamp would pass it through, and converting it to int is
    // undefined. The clamp in turn keeps infinities and huge values within int; with limits 0 to
    // 1000, 1e12 gives 1000 and 2.9 gives 2.
    if (std::isnan(v))
        return;
    value = static_cast<int>(std::trunc(std::clamp(v, static_cast<double>(low), static_cast<double>(high))));
}

// The same rule without truncation: NaN keeps the current value and an infinity lands on the
// nearer limit.
void LoadDouble(const std::vector<double>& params, size_t index, double low, double high, double& value)
{
    const double v = EcgEntry(params, index);
    if (std::isnan(v))
        return;
    value = std::clamp(v, low, high);
}

struct EcgPreset
{
    // Holds the untranslated text; wxTRANSLATE only marks it for the catalogue, and ECGPresetNames
    // looks up the translation when it is called.
    const char* name;
    // In order: minimum rate, maximum rate, QRS width, pre-P baseline, maximum P-R, maximum R-T,
    // ST point. ApplyECGPreset and PresetValueHeld address them by position, so the order is
    // fixed.
    int values[7];
    // The heart rates (bpm) this species' heart reaches, at rest, asleep and at its fastest.
    double slowest;
    // Separate from the rate limits in values[0] and values[1]: the human row has limits of 10 to
    // 200 but a heart range of 25 to 250.
    double fastest;
};

// The longest R-T holds the species' T wave at its slowest rate: a mouse's QT reaches 70 to 80 ms
// at 250 bpm, its T end 65 to 75 ms after R (40 ms cut every T wave of a mouse at 400 bpm, which
// ends 55 ms after R). The longest P-R holds a dog's, 60 to 130 ms from the P onset to the QRS
// onset (with 100 ms no P wave of a small dog was found, at PRs of 80 to 110 ms).

const EcgPreset kEcgPresets[] = {
    {wxTRANSLATE("Human"), {10, 200, 80, 120, 240, 400, 50}, 25.0, 250.0},
    {wxTRANSLATE("Mouse"), {100, 1000, 10, 10, 50, 80, 5}, 250.0, 850.0},
    {wxTRANSLATE("Rat"), {100, 600, 12, 10, 70, 90, 10}, 200.0, 650.0},
    {wxTRANSLATE("Rabbit"), {100, 600, 35, 20, 100, 220, 50}, 120.0, 380.0},
    {wxTRANSLATE("Pig"), {10, 300, 40, 50, 140, 400, 50}, 40.0, 250.0},
    {wxTRANSLATE("Guinea Pig"), {10, 400, 35, 20, 80, 200, 50}, 180.0, 420.0},
    {wxTRANSLATE("Small Dog"), {50, 400, 40, 50, 140, 250, 50}, 60.0, 250.0},
    {wxTRANSLATE("Large Dog"), {50, 350, 60, 50, 150, 350, 50}, 40.0, 200.0},
};

wxString EcgNumber(double value)
{
    return wxString::FromUTF8(numtext::FormatG(value));
}

// The format already ends in a line break, so callers add none; %l is the wxWidgets code for
// milliseconds.
wxString EcgTime(const wxDateTime& time)
{
    return time.Format(wxT("%Y-%m-%d    %H:%M:%S.%l\n"));
}
} // namespace

void LoadECGSettings(const std::vector<double>& params, ECGSettings& s)
{
    // Index 32 is the highest one read below. With fewer entries the other fields stay as the
    // caller passed them, which for a fresh struct means the defaults.
    if (params.size() <= 32)
    {
        s.m_data_range = 0;
        return;
    }
    LoadInt(params, 0, 0, 2, s.m_data_range);
    LoadInt(params, 1, 2, 100, s.m_sensitivity);
    // The sign of entry 2 carries the unit: -10 means 10 seconds, 10 means 10 cycles. Testing NaN
    // here keeps the unit and the amount together, so neither changes without the other.
    const double average = EcgEntry(params, 2);
    if (!std::isnan(average))
    {
        s.m_average_seconds = average < 0.0;
        // Wrapped in a one-element vector so that LoadInt can clamp it: -0.5 becomes 1 second, and
        // 0 becomes 1 cycle.
        const std::vector<double> amount{std::fabs(average)};
        LoadInt(amount, 0, 1, 100, s.m_average);
    }
    LoadInt(params, 3, 0, 1000, s.m_min_rate);
    LoadInt(params, 4, 0, 10000, s.m_max_rate);
    LoadInt(params, 5, 1, 1000, s.m_qrs_width);
    LoadInt(params, 6, 1, 1000, s.m_pre_p_baseline);
    LoadInt(params, 7, 1, 1000, s.m_max_pr);
    LoadInt(params, 8, 1, 1000, s.m_max_rt);
    LoadInt(params, 9, 0, 1000, s.m_st_point);
    LoadInt(params, 10, 0, 3, s.m_qtc_type);
    LoadDouble(params, 11, -10000.0, 10000.0, s.m_min_r_amplitude);
    LoadDouble(params, 12, 0.0, 10000.0, s.m_max_r_amplitude);
    LoadDouble(params, 13, -10000.0, 10000.0, s.m_min_activity);
    LoadDouble(params, 14, -10000.0, 10000.0, s.m_max_activity);
    LoadDouble(params, 15, -10000.0, 10000.0, s.m_min_noise);
    LoadDouble(params, 16, -10000.0, 10000.0, s.m_max_noise);
    // Entries 17 and 18 have no field in the struct, hence the jump from 16 to 19.
    LoadInt(params, 19, 0, 2, s.m_isoelectric);
    LoadDouble(params, 20, -100.0, 100.0, s.m_p_begin_percent);
    // A range of 0 to 0 turns any stored number into method 0; the S end, T begin and T end
    // methods are treated the same way.
    LoadInt(params, 21, 0, 0, s.m_p_end_method);
    LoadDouble(params, 22, -100.0, 100.0, s.m_p_end_percent);
    LoadInt(params, 23, 0, 1, s.m_q_begin_method);
    LoadDouble(params, 24, -100.0, 100.0, s.m_q_begin_percent);
    LoadInt(params, 25, 0, 0, s.m_s_end_method);
    LoadDouble(params, 26, -100.0, 100.0, s.m_s_end_percent);
    LoadInt(params, 27, 0, 0, s.m_t_begin_method);
    LoadDouble(params, 28, -100.0, 100.0, s.m_t_begin_percent);
    LoadInt(params, 29, 0, 0, s.m_t_end_method);
    LoadDouble(params, 30, -100.0, 100.0, s.m_t_end_percent);
    LoadDouble(params, 31, -10000.0, 10000.0, s.m_min_minimum);
    LoadDouble(params, 32, -10000.0, 10000.0, s.m_max_minimum);
}

// Values are written as they stand; the control ranges are applied on loading, not here.
void SaveECGSettings(const ECGSettings& s, std::vector<double>& p)
{
    // Resizing rather than rebuilding is what preserves entries 17 and 18. New entries start at 0,
    // and anything beyond 33 is dropped.
    p.resize(kECGRecordSize, 0.0);
    p[0] = s.m_data_range;
    p[1] = s.m_sensitivity;
    // Seconds are stored negated, 5 seconds as -5. This needs an amount of at least 1, since a
    // zero would read back as cycles.
    p[2] = s.m_average_seconds ? -static_cast<double>(s.m_average) : s.m_average;
    p[3] = s.m_min_rate;
    p[4] = s.m_max_rate;
    p[5] = s.m_qrs_width;
    p[6] = s.m_pre_p_baseline;
    p[7] = s.m_max_pr;
    p[8] = s.m_max_rt;
    p[9] = s.m_st_point;
    p[10] = s.m_qtc_type;
    p[11] = s.m_min_r_amplitude;
    p[12] = s.m_max_r_amplitude;
    p[13] = s.m_min_activity;
    p[14] = s.m_max_activity;
    p[15] = s.m_min_noise;
    p[16] = s.m_max_noise;
    p[19] = s.m_isoelectric;
    p[20] = s.m_p_begin_percent;
    p[21] = s.m_p_end_method;
    p[22] = s.m_p_end_percent;
    p[23] = s.m_q_begin_method;
    p[24] = s.m_q_begin_percent;
    p[25] = s.m_s_end_method;
    p[26] = s.m_s_end_percent;
    p[27] = s.m_t_begin_method;
    p[28] = s.m_t_begin_percent;
    p[29] = s.m_t_end_method;
    p[30] = s.m_t_end_percent;
    p[31] = s.m_min_minimum;
    p[32] = s.m_max_minimum;
}

ECGBeatWindow ECGBeatWindowOf(const std::vector<double>& params)
{
    const double pre_p = EcgEntry(params, 6);
    const double max_pr = EcgEntry(params, 7);
    const double max_rt = EcgEntry(params, 8);
    ECGBeatWindow window;
    window.m_x_min = -(pre_p + max_pr) / 1000.0;
    // The window runs 2 ms past the longest R-T. Entries of 20, 100 and 200 ms give a start of
    // -0.12 s, a length of 0.322 s and an end of 0.202 s. The length is rounded to float, so the
    // end is exact only to float precision.
    const float length = static_cast<float>((pre_p + max_pr + max_rt + 2.0) / 1000.0);
    window.m_x_max = window.m_x_min + length;
    return window;
}

// The position of a name in this list is the index ApplyECGPreset expects, as both follow the
// table's order.
wxArrayString ECGPresetNames()
{
    wxArrayString names;
    for (const EcgPreset& preset : kEcgPresets)
        names.Add(wxGetTranslation(preset.name));
    return names;
}

bool ApplyECGPreset(int index, ECGSettings& s)
{
    // A bad index, such as the -1 of an empty list selection, leaves the settings untouched.
    if (index < 0 || index >= static_cast<int>(std::size(kEcgPresets)))
        return false;
    const int* v = kEcgPresets[index].values;
    s.m_min_rate = v[0];
    s.m_max_rate = v[1];
    s.m_qrs_width = v[2];
    s.m_pre_p_baseline = v[3];
    s.m_max_pr = v[4];
    s.m_max_rt = v[5];
    s.m_st_point = v[6];
    return true;
}

namespace
{
// The entry `value` of the preset the settings `p` hold, or NaN where they hold none. The species
// is the one whose heart rates the settings hold (their slowest and fastest rate): a typical QRS
// width changed since the preset was chosen, a setting of the detection, leaves the heart the
// same (at the dialog's 1 or 1000 ms a human heart's limits became a guinea pig's, and an 18-ms
// QRS showed as a number). Where the rates are those of several presets, the one whose width the
// settings also hold; none where they hold none of those widths.
double PresetValueHeld(const std::vector<double>& p, int value)
{
    const EcgPreset* held = nullptr;
    // Rat and Rabbit share the limits 100 and 600. With them, width 12 returns the Rat entry and
    // 35 the Rabbit entry at once, while 20 counts two matches and ends in NaN. Limits of 10 and
    // 200 match Human alone, whatever the width.
    int rates_held = 0;
    for (const EcgPreset& preset : kEcgPresets)
        if (EcgEntry(p, 3) == preset.values[0] && EcgEntry(p, 4) == preset.values[1]) {
            if (EcgEntry(p, 5) == preset.values[2])
                return preset.values[value];
            held = &preset;
            ++rates_held;
        }
    // A count of exactly 1 also guarantees that held is set before it is dereferenced.
    return rates_held == 1 ? held->values[value] : std::numeric_limits<double>::quiet_NaN();
}
} // namespace

double ECGPresetQrsWidth(const std::vector<double>& p)
{
    return PresetValueHeld(p, 2);
}

double ECGPresetLongestRt(const std::vector<double>& p)
{
    return PresetValueHeld(p, 5);
}

double ECGTypicalQrsWidth(const std::vector<double>& p)
{
    // NaN is the "no preset" answer of the lookup, so it has to be tested before use.
    if (const double preset = ECGPresetQrsWidth(p); std::isfinite(preset))
        return preset;
    // Rates several presets share: the narrowest of those species, as their limits are.
    double narrowest = std::numeric_limits<double>::infinity();
    // Limits of 100 and 600 with a width of 20 end here with 12, the narrower of Rat and Rabbit.
    for (const EcgPreset& preset : kEcgPresets)
        if (EcgEntry(p, 3) == preset.values[0] && EcgEntry(p, 4) == preset.values[1])
            narrowest = std::min(narrowest, static_cast<double>(preset.values[2]));
    if (std::isfinite(narrowest))
        return narrowest;
    // No limits matched, so narrowest is still infinite and becomes the smallest width in the
    // table, 10. That is the lower bound of the clamp: a width setting of 1 is read as 10.
    for (const EcgPreset& preset : kEcgPresets)
        narrowest = std::min(narrowest, static_cast<double>(preset.values[2]));
    return std::clamp(EcgEntry(p, 5), narrowest, CAutoMarkCalculation::kECGLongestQrsMs);
}

double ECGSlowestHeartRate()
{
    // The result is 25 with the present table, from the human row, which is one beat in 2.4 s.
    double slowest = std::numeric_limits<double>::infinity();
    for (const EcgPreset& preset : kEcgPresets)
        slowest = std::min(slowest, preset.slowest);
    return slowest;
}

double ECGSpeciesQrsWidth(const std::vector<double>& p, double heart_rate)
{
    if (const double preset = ECGPresetQrsWidth(p); std::isfinite(preset))
        return preset;
    // Rates several presets share: the narrowest of those species.
    double width = std::numeric_limits<double>::infinity();
    for (const EcgPreset& preset : kEcgPresets)
        if (EcgEntry(p, 3) == preset.values[0] && EcgEntry(p, 4) == preset.values[1])
            width = std::min(width, static_cast<double>(preset.values[2]));
    if (std::isfinite(width))
        return width;
    // Both ends of a heart range count as inside. A rate of 300 fits Mouse, Rat, Rabbit and Guinea
    // Pig and gives 10; a rate of 30 fits only Human and gives 80. A rate that is not finite
    // admits every species.
    for (const EcgPreset& preset : kEcgPresets)
        if (!std::isfinite(heart_rate) || (heart_rate >= preset.slowest && heart_rate <= preset.fastest))
            width = std::min(width, static_cast<double>(preset.values[2]));
    if (std::isfinite(width))
        return width;
    // Reached when no species beats at the given rate, for example at 1000 bpm.
    for (const EcgPreset& preset : kEcgPresets)
        width = std::min(width, static_cast<double>(preset.values[2]));
    return width;
}

wxString FormatECGSettingsReport(const std::vector<double>& p, const wxString& channel_title,
                                 const wxDateTime& selection_start, double selection_duration)
{
    auto entry = [&](size_t index) { return EcgNumber(EcgEntry(p, index)); };
    wxString text = _("Plotrella2 ECG Analysis\n\nChannel: \t ") + channel_title + wxT(" \n");
    text += _("Settings:\n");
    if (selection_start.IsValid())
        text += _("\tSelection Start: ") + EcgTime(selection_start);
    // Values other than 1 and 2 are reported as a selection between cursors, the one case that
    // also prints a duration and stop time.
    const int range = static_cast<int>(EcgEntry(p, 0));
    if (range == 2)
        text += _("\t Selection Type: File \n");
    else if (range == 1)
        text += _("\t Selection Type: Block \n");
    else
    {
        text += _("\t Selection Type: Selection between cursors\n");
        text += _("\tSelection Duration:\t") + EcgNumber(selection_duration) + _("\tsec") + wxT("\n");
        // The conversions to integers below need a finite duration.
        if (selection_start.IsValid() && std::isfinite(selection_duration))
        {
            const double whole = std::trunc(selection_duration);
            // The part below a second, cut to whole milliseconds: 12.5 s splits into 12 s and 500
            // ms.
            const long long ms = static_cast<long long>(selection_duration * 1000.0 - whole * 1000.0);
            const wxDateTime stop =
                selection_start + wxTimeSpan(0, 0, wxLongLong(static_cast<long long>(whole)), wxLongLong(ms));
            text += _("\tSelection Stop: ") + EcgTime(stop);
        }
    }
    // A negative entry is an average over seconds, so its sign is removed for display.
    if (EcgEntry(p, 2) < 0.0)
        text += _("\tAverage: \t") + EcgNumber(-EcgEntry(p, 2)) + _("\t sec\n");
    else
        text += _("\tAverage: \t") + entry(2) + _("\t cycles\n");
    text += _("\tTypical QRS width: \t") + entry(5) + wxT("\n");
    text += _("\tPre P Baseline: \t") + entry(6) + wxT("\n");
    text += _("\tMaximum PR Interval: \t") + entry(7) + wxT("\n");
    text += _("\tMaximum RT Interval: \t") + entry(8) + wxT("\n");
    text += _("\tMeasure ST Elevation at:\t") + entry(9) + _("\tmsec \n");
    text += _("Artifact Rejection:\n");
    text += _("\tMinimum Rate: \t") + entry(3) + _("\tbpm\n");
    text += _("\tMaximum Rate: \t") + entry(4) + _("\tbpm\n");
    text += _("\tMinimum R Amplitude: \t") + entry(11) + wxT("\n");
    text += _("\tMaximum R Amplitude: \t") + entry(12) + wxT("\n");
    text += _("\tMinimum Activity: \t") + entry(13) + wxT("\n");
    text += _("\tMaximum Activity: \t") + entry(14) + wxT("\n");
    text += _("\tMinimum Noise: \t") + entry(15) + wxT("\n");
    text += _("\tMaximum Noise: \t") + entry(16) + wxT("\n");
    text += _("\tSmallest Minimum Amplitude: \t") + entry(31) + wxT("\n");
    text += _("\tHighest Minimum Amplitude: \t") + entry(32) + wxT("\n");
    text += _("Detection Algorithm Thresholds:\n");
    // The even entries 20 to 30 are the percentages; the odd ones between them are method choices
    // and are not printed. Labels are only marked here and translated in the loop.
    const std::pair<const char*, size_t> thresholds[] = {
        {wxTRANSLATE("\tP Begin: IsoElectric Crossing +\t"), 20}, {wxTRANSLATE("\tP End: IsoElectric Crossing +\t"), 22},
        {wxTRANSLATE("\tQ Begin: IsoElectric Crossing +\t"), 24}, {wxTRANSLATE("\tS End: IsoElectric Crossing +\t"), 26},
        {wxTRANSLATE("\tT Begin: IsoElectric Crossing +\t"), 28}, {wxTRANSLATE("\tT End: IsoElectric Crossing +\t"), 30},
    };
    for (const auto& [label, index] : thresholds)
        text += wxGetTranslation(label) + entry(index) + _("\t% of R Amplitude\n");
    return text;
}
