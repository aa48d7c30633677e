// Which channels suit an analysis module, judged by their units: a module without a stored
// channel opens on the first channel whose units it measures (a pressure for the blood-pressure
// and PV-loop modules, a voltage for the ECG module, a volume for the PV-loop module's volume, a
// breathing volume, litres first, for the respiratory and metabolic modules).
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

class CPtlDocument;

namespace channelunits {

enum class Kind
{
    Pressure, // mmHg, cmHg, Torr, kPa, hPa, Pa, mbar, bar, psi, inHg, cmH2O, mmH2O
    Voltage,  // V, mV, uV or µV, or the words Volt, Millivolt, Microvolt (singular or plural)
    Volume,   // uL or µL, mL, L, nL, or the words Microliter, Milliliter, Liter, Litre (singular or plural)
    Concentration, // nM, mol/L, mmol/L, umol/L or µmol/L, nmol/L (an ion or dye concentration)
};

// True when `unit` (blanks around it and the letter case aside) is one of the kind's units.
bool Suits(const wxString& unit, Kind kind);

// The id of the first channel, in ascending id order, whose unit suits `kind`; otherwise the first
// id when `else_first`, else -1; -1 without channels. `units` maps channel ids to unit names.
int FirstSuiting(const std::map<int, wxString>& units, Kind kind, bool else_first = true);
// The same over the channels of `doc` (none without a document).
int FirstSuiting(CPtlDocument* doc, Kind kind, bool else_first = true);

// The channel a module measuring `kind` opens on without a stored one: the first whose unit suits
// `kind`; else the first whose unit suits no other kind (a pulse wave in "NU" for the
// blood-pressure module, rather than an ECG lead in mV); else the first; -1 without channels.
int OpeningChannel(const std::map<int, wxString>& units, Kind kind);
int OpeningChannel(CPtlDocument* doc, Kind kind);

// Litres in one `unit` of volume (blanks around it and the letter case aside): 1 for litres,
// 0.001 for millilitres, 1e-6 for microlitres, 1e-9 for nanolitres; 0 for a unit that is no
// volume.
double LitresPerUnit(const wxString& unit);

// The units of a module's result columns (`standard`, whose volumes read in litres: "Liters",
// "L", and "L/..." per time) for a breathing volume recorded in `unit`: a volume unit's values
// are given in litres (`litres` litres a unit, by which the module multiplies its volumes); a unit
// that is no volume (a voltage, none) gives its values in that unit (`litres` 1), "Liters" and
// "L" becoming it in the columns of volume. `note`, for the status, says which, briefly ("mL
// shown as litres", "V is no volume unit"); empty for litres. The respiratory and the metabolic
// module both show their volumes through it.
std::vector<wxString> BreathVolumeUnits(const std::vector<wxString>& standard, const wxString& unit, double& litres,
                                        wxString& note);

// How the metabolic calculation read a gas channel's values: not told, as percentages, or as
// fractions (times 100).
enum class GasRead
{
    Unknown,
    Percent,
    Fraction,
};

// True when `unit` (blanks around it and the letter case aside) names a fraction ("fraction",
// "frac").
bool IsFractionUnit(const wxString& unit);

// The metabolic module's word, for the status, on a gas channel named `gas` ("O2") recorded in
// `unit` (blanks around it and the letter case aside) and read as `read`:
// - a percentage unit ("%", "percent", "vol%"): empty, or "CO2 in % read as fraction";
// - no unit: "O2 without unit read as %" or "O2 without unit: fraction read as %" (empty when
//   not told);
// - a fraction unit: "O2 fraction read as %" (also when not told), or "CO2 fraction unit, values
//   read as %" for values no fraction can have;
// - any other unit: "O2: V is no gas unit" (read as percentages or not told), or "O2 in V read
//   as fraction".
wxString GasUnitNote(const wxString& gas, const wxString& unit, GasRead read = GasRead::Unknown);

// The channel the respiratory and the metabolic module open their volume on: the first, in
// ascending id order, recorded in litres (a spirometer's volume), else the first in millilitres,
// then microlitres, then nanolitres (a small animal's, or a heart's); -1 without a channel in a
// volume unit. `units` maps channel ids to unit names.
int BreathVolumeChannel(const std::map<int, wxString>& units);

// The unit of every channel of `doc`, by id (none without a document).
std::map<int, wxString> UnitNames(CPtlDocument* doc);

// The PV-loop module's volume-unit choice for a channel in `unit`: 0 for microlitres, 1 for
// millilitres, -1 for any other unit.
int VolumeUnitsChoice(const wxString& unit);

// For a volume channel in a unit that choice cannot name (litres, nanolitres), true with the
// prefix the energies and powers of that unit carry (mmHg times the unit times 1.33e-4 gives
// kJ for litres, uJ for nanolitres): "k" or "u". False for any other unit.
bool OwnVolumeUnit(const wxString& unit, wxString& energy_prefix);

} // namespace channelunits
