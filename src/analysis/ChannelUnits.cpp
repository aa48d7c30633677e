/*
 * Judges channels by the text of their units: picks a channel for a quantity, converts volume
 * units to litres and words the notes about how units were read. The overloads that take a
 * document collect its units with UnitNames and pass the map on, so the choice itself works on
 * plain text. Maps are walked in id order, so the lowest id wins among equals. Unit texts are
 * trimmed and compared without letter case, and -1 stands for no channel.
 */
#include "analysis/ChannelUnits.h"

#include <initializer_list>

#include <wx/intl.h>

#include "app/CPtlDocument.h"
#include "model/CDisplayChannel.h"

namespace channelunits {

bool Suits(const wxString& unit, Kind kind)
{
    wxString u = unit;
    u.Trim(true).Trim(false);
    u.MakeLower();
    const auto any_of = [&u](std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names)
            if (u == name)
                return true;
        return false;
    };
    switch (kind) {
    case Kind::Pressure:
        return any_of({L"mmhg", L"cmhg", L"torr", L"kpa", L"hpa", L"pa", L"mbar", L"bar", L"psi", L"inhg", L"cmh2o",
                       L"mmh2o"});
    case Kind::Volume:
        // The micro sign and the Greek letter mu look alike but are different characters, so both
        // spellings are listed.
        return any_of({L"ul", L"\u00b5l", L"\u03bcl", L"ml", L"l", L"nl", L"microliter", L"microliters",
                       L"milliliter", L"milliliters", L"liter", L"liters", L"litre", L"litres"});
    case Kind::Voltage:
        return any_of({L"v", L"mv", L"uv", L"\u00b5v", L"\u03bcv", L"volt", L"volts", L"millivolt", L"millivolts",
                       L"microvolt", L"microvolts"});
    case Kind::Concentration:
        // Without the letter case mM and uM read as lengths (mm, um); only the unambiguous ones.
        return any_of({L"nm", L"mol/l", L"mmol/l", L"umol/l", L"\u00b5mol/l", L"nmol/l"});
    }
    return false;
}

int FirstSuiting(const std::map<int, wxString>& units, Kind kind, bool else_first)
{
    for (const auto& [id, unit] : units)
        if (Suits(unit, kind))
            return id;
    return units.empty() || !else_first ? -1 : units.begin()->first;
}

std::map<int, wxString> UnitNames(CPtlDocument* doc)
{
    std::map<int, wxString> titles;
    if (doc)
        doc->GetChTitlesMap(titles);
    std::map<int, wxString> units;
    for (const auto& [id, title] : titles) {
        int key = id;
        // The lookup gets a copy, so units is filled under the unaltered id whatever the call does
        // to its argument. A channel that is not found keeps its entry, with an empty unit.
        const CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
        units[id] = channel ? channel->GetUnitName() : wxString();
    }
    return units;
}

int FirstSuiting(CPtlDocument* doc, Kind kind, bool else_first)
{
    return FirstSuiting(UnitNames(doc), kind, else_first);
}

// Three choices in turn: a unit that suits, then one that belongs to no other kind, then the first
// channel. For Volume, the units mV, empty and mmHg under ids 0, 1 and 2 give 1, since the empty
// unit belongs to no other kind.
int OpeningChannel(const std::map<int, wxString>& units, Kind kind)
{
    const int suiting = FirstSuiting(units, kind, false);
    if (suiting >= 0)
        return suiting;
    for (const auto& [id, unit] : units) {
        bool other = false;
        for (Kind k : {Kind::Pressure, Kind::Voltage, Kind::Volume, Kind::Concentration})
            other = other || (k != kind && Suits(unit, k));
        if (!other)
            return id;
    }
    return units.empty() ? -1 : units.begin()->first;
}

int OpeningChannel(CPtlDocument* doc, Kind kind)
{
    return OpeningChannel(UnitNames(doc), kind);
}

double LitresPerUnit(const wxString& unit)
{
    if (!Suits(unit, Kind::Volume))
        return 0.0;
    wxString energy_prefix;
    // Litres and nanolitres are settled here and told apart by the prefix, so a changed prefix
    // changes the factor. What is left is ml (choice 1) or a spelling of ul; a volume name added
    // to Suits alone would fall through as microlitres.
    if (OwnVolumeUnit(unit, energy_prefix))
        return energy_prefix == wxT("k") ? 1.0 : 1.0e-9;
    return VolumeUnitsChoice(unit) == 1 ? 1.0e-3 : 1.0e-6;
}

std::vector<wxString> BreathVolumeUnits(const std::vector<wxString>& standard, const wxString& unit, double& litres,
                                        wxString& note)
{
    const wxString own = wxString(unit).Trim(true).Trim(false);
    litres = LitresPerUnit(own);
    note.clear();
    if (litres > 0.0) {
        if (litres != 1.0)
            note = wxString::Format(_("%s shown as litres"), own);
        return standard;
    }
    // The values stay as they are, with factor 1, and the labels take the channel's own unit: with
    // "V", the label "L/min" becomes "V/min".
    litres = 1.0;
    const wxString shown = own.empty() ? wxString(_("units")) : own;
    note = own.empty() ? wxString(_("the volume has no unit")) : wxString::Format(_("%s is no volume unit"), own);
    std::vector<wxString> units = standard;
    for (wxString& u : units) {
        u.Replace(wxT("Liters"), shown);
        if (u == wxT("L"))
            u = shown;
        else if (u.StartsWith(wxT("L/")))
            u = shown + u.Mid(1);
    }
    return units;
}

bool IsFractionUnit(const wxString& unit)
{
    const wxString u = wxString(unit).Trim(true).Trim(false).Lower();
    return u == wxT("fraction") || u == wxT("frac");
}

// Gives an empty text when the unit and the way the values were read agree, such as "%" read as
// percent. The checks run from no unit through percent and fraction spellings to the rest, so the
// last return is reached by units like mmHg, which a percent reading reports as no gas unit.
wxString GasUnitNote(const wxString& gas, const wxString& unit, GasRead read)
{
    const wxString own = wxString(unit).Trim(true).Trim(false);
    const wxString u = own.Lower();
    const bool fraction = read == GasRead::Fraction;
    if (u.empty()) {
        if (read == GasRead::Unknown)
            return wxString();
        return fraction ? wxString::Format(_("%s without unit: fraction read as %%"), gas)
                        : wxString::Format(_("%s without unit read as %%"), gas);
    }
    if (u == wxT("%") || u == wxT("percent") || u == wxT("vol%") || u == wxT("% vol") || u == wxT("vol %"))
        return fraction ? wxString::Format(_("%s in %s read as fraction"), gas, own) : wxString();
    if (IsFractionUnit(u))
        return read == GasRead::Percent ? wxString::Format(_("%s fraction unit, values read as %%"), gas)
                                        : wxString::Format(_("%s fraction read as %%"), gas);
    return fraction ? wxString::Format(_("%s in %s read as fraction"), gas, own)
                    : wxString::Format(_("%s: %s is no gas unit"), gas, own);
}

int BreathVolumeChannel(const std::map<int, wxString>& units)
{
    int best = -1;
    double best_litres = 0.0;
    for (const auto& [id, unit] : units) {
        const double litres = LitresPerUnit(unit);
        // Strictly greater, from a start of 0: units that are no volume are passed over, and of
        // ml, L and L the first L wins.
        if (litres > best_litres) {
            best = id;
            best_litres = litres;
        }
    }
    return best;
}

int VolumeUnitsChoice(const wxString& unit)
{
    wxString u = unit;
    u.Trim(true).Trim(false);
    u.MakeLower();
    if (u == wxT("ul") || u == L"\u00b5l" || u == L"\u03bcl" || u == wxT("microliter") || u == wxT("microliters"))
        return 0;
    if (u == wxT("ml") || u == wxT("milliliter") || u == wxT("milliliters"))
        return 1;
    // Litres and nl also end here; OwnVolumeUnit takes those.
    return -1;
}

// energy_prefix is written just when the result is true; LitresPerUnit relies on "k" standing for
// litres.
bool OwnVolumeUnit(const wxString& unit, wxString& energy_prefix)
{
    wxString u = unit;
    u.Trim(true).Trim(false);
    u.MakeLower();
    if (u == wxT("l") || u == wxT("liter") || u == wxT("liters") || u == wxT("litre") || u == wxT("litres")) {
        energy_prefix = wxT("k");
        return true;
    }
    if (u == wxT("nl")) {
        energy_prefix = wxT("u");
        return true;
    }
    return false;
}

} // namespace channelunits
