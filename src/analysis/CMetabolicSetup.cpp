/*
 * Converts between the metabolic settings the user edits and the two lists stored with an
 * analysis, and prepares computed result rows for plotting and reporting. Load fills the values
 * from the record and falls back on ChooseChannels where stored channels cannot be used; Save
 * writes the same positions, so the two must change together. The rows take a separate path:
 * BTPSFactor gives the number that CorrectBTPS applies in place, and ranges from ComputeRanges fit
 * the corrected rows when it runs afterwards. Nothing is kept between calls.
 */
#include "analysis/CMetabolicSetup.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "analysis/ChannelUnits.h"
#include "common/FunctionCatalogue.h"
#include "common/NumberText.h"
#include "compute/SpirometerExtra.h"
#include "model/CCompChannelSettings.h"

namespace {

// "%g" and "%.Nf" in the C locale.
wxString ReportG(double value)
{
    return wxString::FromUTF8(numtext::FormatG(value));
}

wxString ReportFixed(double value, int decimals)
{
    return wxString::FromUTF8(numtext::FormatFixed(value, decimals));
}

// Column of each quantity breath by breath and in the mixing chamber (-1: none).
constexpr int kVeColumn[2] = {14, 11};
// The mixing chamber has no TV column; Widen skips the -1, so that range stays at (0, 0).
constexpr int kTvColumn[2] = {11, -1};
constexpr int kWattsColumn[2] = {15, 12};
constexpr int kRelVo2Column = 4;
constexpr int kRelVco2Column = 5;
constexpr int kReeColumn = 7;

// Any mode other than 0 counts as mixing chamber, which keeps the index inside the two-entry
// column tables.
int ModeIndex(int mode)
{
    return mode == 0 ? 0 : 1;
}

// A stored number as a finite value within [lo, hi]; false for NaN and infinities.
bool Finite(double value, double lo, double hi, double& out)
{
    // Tested before the clamp because std::clamp hands a NaN through. On false `out` is untouched,
    // so the caller's earlier value stands.
    if (!std::isfinite(value))
        return false;
    out = std::clamp(value, lo, hi);
    return true;
}

// Ranges start at (0, 0), so zero stays inside them: values 12 and 15 give 0 .. 15, not 12 .. 15.
// Short rows and values that are not finite leave the range alone.
void Widen(CMetabolicSetup::Range& range, const std::vector<double>& row, int column)
{
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return;
    const double v = row[static_cast<size_t>(column)];
    if (!std::isfinite(v))
        return;
    range.max = std::max(range.max, v);
    range.min = std::min(range.min, v);
}

// The comparison is case-sensitive, hence the two spellings of a word in the callers' lists.
bool Contains(const wxString& title, std::initializer_list<const wchar_t*> words)
{
    for (const wchar_t* word : words)
        if (title.Contains(word))
            return true;
    return false;
}

} // namespace

void CMetabolicSetup::Save(const Values& values, COfflineCalcData& record)
{
    // Grows a short list to the eight entries written below; a longer list keeps what lies beyond
    // them.
    record.m_channels.resize(std::max<size_t>(record.m_channels.size(), 8), 0);
    for (int role = 0; role < ROLES; ++role)
        record.m_channels[static_cast<size_t>(role)] = values.channels[role] < 0 ? NONE : values.channels[role];
    record.m_channels[5] = values.sex;
    record.m_channels[6] = values.weight_units;
    record.m_channels[7] = values.height_units;
    // The record holds kilograms whatever unit is shown: 176 lb is stored as 176 / 2.2 = 80.
    const double kilograms = values.weight_units == 1 ? values.weight / POUNDS_PER_KG : values.weight;
    record.m_params = {values.insp_o2,
                       values.insp_co2,
                       static_cast<double>(values.average),
                       kilograms,
                       static_cast<double>(values.height),
                       static_cast<double>(values.age),
                       values.flow_rate};
}

void CMetabolicSetup::ChooseChannels(const std::map<int, wxString>& titles, const std::map<int, wxString>& units,
                                     int channels[ROLES])
{
    // Tracks which roles are filled apart from `channels`, which may arrive uninitialised, as it
    // does from Load.
    bool chosen[ROLES] = {false, false, false, false, false};
    const auto take = [&](int role, int id) {
        channels[role] = id;
        chosen[role] = true;
    };
    // The one choice of a breathing volume the respiratory module makes too: an O2 channel in %
    // in the fourth place is no volume.
    std::map<int, wxString> present;
    // Units of channels without a title are dropped, so the volume is chosen among the document's
    // channels.
    for (const auto& [id, unit] : units)
        if (titles.count(id))
            present.emplace(id, unit);
    const int breathing = channelunits::BreathVolumeChannel(present);
    if (breathing >= 0)
        take(VOLUME, breathing);
    // Channels come in ascending id order and a filled role is not reassigned, so the lowest
    // matching id wins. Each channel takes at most one role here.
    for (const auto& [id, title] : titles) {
        if (id == breathing)
            continue;
        // CO2 is tested before O2: its title holds "O2" as well.
        if (!chosen[VOLUME] && Contains(title, {L"vol", L"Vol"}))
            take(VOLUME, id);
        else if (!chosen[CO2] && Contains(title, {L"CO2", L"co2", L"dioxide"}))
            take(CO2, id);
        else if (!chosen[O2] && Contains(title, {L"O2", L"o2", L"oxy", L"Oxy"}))
            take(O2, id);
        else if (!chosen[HEART_RATE] && Contains(title, {L"rate", L"Rate"}))
            take(HEART_RATE, id);
        else if (!chosen[ENERGY] && Contains(title, {L"watt", L"Watt"}))
            take(ENERGY, id);
    }
    std::vector<int> ids;
    for (const auto& entry : titles)
        ids.push_back(entry.first);
    // Position k among the ids, the first id when there are too few, 0 when there are none. With
    // ids 2, 5 and 7, nth(1) is 5 and nth(3) is 2. Roles already given are not considered, so one
    // channel can serve several.
    const auto nth = [&](size_t k) { return ids.empty() ? 0 : ids[ids.size() > k ? k : 0]; };
    if (!chosen[CO2])
        channels[CO2] = nth(0);
    if (!chosen[O2])
        channels[O2] = nth(1);
    if (!chosen[VOLUME])
        channels[VOLUME] = nth(3);
    if (!chosen[HEART_RATE])
        channels[HEART_RATE] = NONE;
    if (!chosen[ENERGY])
        channels[ENERGY] = NONE;
}

void CMetabolicSetup::Load(COfflineCalcData& record, const std::map<int, wxString>& titles, Values& values,
                           const std::map<int, wxString>& units)
{
    std::vector<std::int32_t>& list = record.m_channels;
    // Taken before the list is grown below; afterwards a record without channels would look like
    // one that held eight.
    const size_t stored = list.size();
    int wanted[ROLES] = {0, 0, 0, 0, 0};
    for (size_t role = 0; role < ROLES && role < stored; ++role)
        wanted[role] = list[role];
    // Anything but 0 or 1 leaves the caller's setting unchanged.
    const auto flag = [](std::int32_t v, int& out) {
        if (v == 0 || v == 1)
            out = v;
    };
    if (stored > 5)
        flag(list[5], values.sex);
    if (stored > 6)
        flag(list[6], values.weight_units);
    if (stored < 8)
        list.resize(8, 0);
    else
        flag(list[7], values.height_units);

    // The defaults by position only: the title choice's fallbacks.
    int defaults[ROLES];
    // Empty titles match none of the search words, which leaves the choice to the fallbacks by
    // position.
    std::map<int, wxString> untitled;
    for (const auto& entry : titles)
        untitled.emplace(entry.first, wxString());
    ChooseChannels(untitled, {}, defaults);
    if (stored > 1) {
        for (int role = 0; role < ROLES; ++role) {
            // "None" is accepted for heart rate and energy alone; a negative O2, CO2 or volume
            // entry goes on to the presence test like any other id.
            const bool optional = role == HEART_RATE || role == ENERGY;
            if (optional && wanted[role] < 0)
                values.channels[role] = NONE;
            else if (titles.count(wanted[role]))
                values.channels[role] = wanted[role];
            else
                values.channels[role] = defaults[role];
        }
    } else {
        ChooseChannels(titles, units, values.channels);
    }

    std::vector<double>& p = record.m_params;
    if (p.size() < 6) {
        p.assign(7, 0.0);
        return;
    }
    double v = 0.0;
    if (Finite(p[0], O2_MIN, O2_MAX, v))
        values.insp_o2 = v;
    if (Finite(p[1], CO2_MIN, CO2_MAX, v))
        values.insp_co2 = v;
    // The clamp comes before the cast, so the conversion to int cannot overflow; the fraction is
    // cut off, 45.7 becoming 45.
    if (Finite(p[2], SPIN_MIN, SPIN_MAX, v))
        values.average = static_cast<int>(v);
    // Depends on weight_units having been read above. The unit conversion has to precede the
    // clamp, as the limits apply to the number shown. Rounding matters for pounds: 175 lb stored
    // as 175 / 2.2 may come back a hair under 175, which truncation would show as 174.
    if (std::isfinite(p[3])) {
        // Entry 3 holds kilograms; pounds are rounded to the whole number the spin shows.
        const double shown = values.weight_units == 1 ? std::round(p[3] * POUNDS_PER_KG) : std::trunc(p[3]);
        values.weight = static_cast<int>(std::clamp<double>(shown, SPIN_MIN, SPIN_MAX));
    }
    if (Finite(p[4], SPIN_MIN, SPIN_MAX, v))
        values.height = static_cast<int>(v);
    if (Finite(p[5], AGE_MIN, AGE_MAX, v))
        values.age = static_cast<int>(v);
    // A list of exactly six numbers is accepted and leaves the flow rate as it was.
    if (p.size() > 6 && Finite(p[6], FLOW_MIN, FLOW_MAX, v))
        values.flow_rate = v;
}

double CMetabolicSetup::BTPSFactor(const CCompChannelSettings* volume)
{
    if (!volume || volume->m_fn_type != COMP_FN_SPIROMETRY)
        return DEFAULT_BTPS;
    const int sub = volume->m_sub_fn_type;
    // Already at BTPS, so this returns before the stored parameters are looked at.
    if (sub == BTPS_HUMAN)
        return 1.0;
    const std::vector<double>& extra = volume->m_extra_param;
    // The list must reach the vapour entry even for an STPD volume, which uses the pressure alone.
    if (extra.size() <= spiroextra::VAPOUR)
        return DEFAULT_BTPS;
    const double pb = extra[spiroextra::PRESSURE];
    // At 47 mmHg or less the divisor PB - 47 would be zero or negative.
    if (!std::isfinite(pb) || pb <= WATER_VAPOUR_37)
        return DEFAULT_BTPS;
    if (sub == ATP_HUMAN || sub == ATP_SYRINGE) {
        // Ambient temperature and pressure, saturated at the inhaled air's vapour pressure.
        const double t = extra[spiroextra::INHALED_TEMP];
        const double ph2o = extra[spiroextra::VAPOUR];
        // Keeps the absolute temperature above zero and the dry-gas pressure PB - PH2O positive,
        // so the factor is positive. With T = 20, PH2O = 17.5 and PB = 760 it is 310/293 *
        // 742.5/713, about 1.102.
        if (!std::isfinite(t) || t + 273.0 <= 0.0 || !std::isfinite(ph2o) || ph2o < 0.0 || ph2o >= pb)
            return DEFAULT_BTPS;
        return 310.0 / (t + 273.0) * (pb - ph2o) / (pb - WATER_VAPOUR_37);
    }
    // An STPD volume (0 degrees C, 760 mmHg, dry) taken to 37 degrees C at PB, saturated.
    return 310.0 / 273.0 * 760.0 / (pb - WATER_VAPOUR_37);
}

// Works in place, so a second call on the same rows would apply the factor twice. Columns a row
// does not have are skipped.
void CMetabolicSetup::CorrectBTPS(std::vector<std::vector<double>>& rows, int mode, double factor)
{
    const std::vector<int> columns = mode == 0 ? std::vector<int>{14, 13, 11} : std::vector<int>{11};
    for (std::vector<double>& row : rows)
        for (int c : columns)
            if (static_cast<size_t>(c) < row.size())
                row[static_cast<size_t>(c)] *= factor;
}

// Without rows the measured ranges stay (0, 0), an empty span that must be widened before anything
// is divided by it.
CMetabolicSetup::Ranges CMetabolicSetup::ComputeRanges(const std::vector<std::vector<double>>& rows, int mode)
{
    const int m = ModeIndex(mode);
    Ranges r;
    for (const std::vector<double>& row : rows) {
        Widen(r.rel_vco2, row, kRelVco2Column);
        Widen(r.rel_vo2, row, kRelVo2Column);
        Widen(r.ve, row, kVeColumn[m]);
        Widen(r.tv, row, kTvColumn[m]);
        Widen(r.watts, row, kWattsColumn[m]);
        Widen(r.ree, row, kReeColumn);
    }
    return r;
}

wxString CMetabolicSetup::NoteText(const Ranges& ranges)
{
    return wxString::Format(_("Max VO2 = %s \n"), ReportG(ranges.rel_vo2.max));
}

wxString CMetabolicSetup::ReportText(const Values& v, const ReportInput& in)
{
    // The report heads an export whose table has decimal points: its numbers are written in the
    // C locale too.
    wxString t;
    t << _("\t\t***\t Metabolic Text Report \t***\n");
    t << _("Date: ") << in.date << wxT("\n");
    t << _("Patient Information\n");
    t << _("\tName:\t") << in.name << wxT("\n");
    t << wxString::Format(_("\tAge:\t%d\n"), v.age);
    t << wxString::Format(_("\tSex:\t%s\n"), in.sex);
    const double h = v.height;
    // Both units are derived from the one shown: 64 in prints as 162.56 cm, while 160 cm prints as
    // 62.9921 in.
    const double cm = v.height_units == 1 ? h * 2.54 : h;
    t << wxString::Format(_("\tHeight:\t%s (cm) %s (in)\n"), ReportG(cm), ReportG(v.height_units == 1 ? h : h / 2.54));
    const double w = v.weight;
    const double kg = v.weight_units == 1 ? w / POUNDS_PER_KG : w;
    t << wxString::Format(_("\tWeight:\t%s (kg) %s (lb)\n"), ReportG(kg), ReportG(v.weight_units == 1 ? w : w * POUNDS_PER_KG));
    const double metres = cm / 100.0;
    // Uses the converted metres and kilograms, so the units shown do not matter: 80 kg at 160 cm
    // gives 80 / 2.56 = 31.25. A height of 0 prints 0 instead of dividing by it.
    t << wxString::Format(_("\tBMI:\t%s \n"), ReportG(metres > 0.0 ? kg / (metres * metres) : 0.0));
    t << _("Test Protocol\n");
    t << _("\tProtocol:\t") << in.protocol << wxT("\n");
    t << wxString::Format(_("\tAverage Every:\t%d (sec)\n"), v.average);
    t << _("Test Enviornment\n");
    t << wxString::Format(_("\tInsp. O2: \t%s %%\n"), ReportFixed(v.insp_o2, 2));
    t << wxString::Format(_("\tInsp. CO2:\t%s %%\n"), ReportFixed(v.insp_co2, 2));
    t << wxString::Format(_("\tGas Analyzer flow rate:\t%s (ml/min)\n"), ReportFixed(v.flow_rate, 0));
    // Without all three entries the whole block is left out.
    if (in.extra && in.extra->size() > 2) {
        t << wxString::Format(_("\tBaro. Pressure:\t%s mmHg\n"), ReportFixed((*in.extra)[0], 1));
        t << wxString::Format(_("\tInsp. Temp:\t%s deg \n"), ReportFixed((*in.extra)[1], 1));
        t << wxString::Format(_("\tInsp. Humidity:\t%s mmHg\n"), ReportFixed((*in.extra)[2], 1));
    }
    t << wxT("\n");
    return t;
}
