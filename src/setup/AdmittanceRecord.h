// The set-up of an admittance-catheter channel (the PV-loop function's admittance volume and blood
// and muscle conductance forms) as the dialog shows it, and how it is stored: the species preset,
// sigma/epsilon, the catheter's calibration table and, for the volume, the blood conductances,
// stroke volume, segment length and blood resistivity; plus the channel's units.
#pragma once

#include <array>

#include <wx/string.h>

#include "model/AdmittancePresets.h"

class CChannelUnitsSettings;
class CCompChannelSettings;

namespace admittance {

// The sub-function of the admittance volume, which has the pressure channel and the five fields of
// the volume; the conductance forms have neither.
inline constexpr int kVolumeSubFunction = 2;
// The number of extra values the record holds once stored.
inline constexpr size_t kExtraCount = 15;
// The segment length range once filled.
inline constexpr double kMinSegmentLength = 0.5;
inline constexpr double kMaxSegmentLength = 100.0;

struct Fields
{
    // Shown in thousands of the stored value.
    double sigma_epsilon = 0.0;
    int species = 0;
    double gb_es = 0.0;
    double gb_ed = 0.0;
    double stroke_volume = 0.0;
    double segment_length = kMinSegmentLength;
    double blood_resistivity = 0.0;
    // The table, row by row: magnitude then phase.
    std::array<wxString, 2 * kCalibrationRows> cells;
};

// A stored species number (10 × index) as an index of the list; anything else is the first species.
int SpeciesOf(double stored);
const SpeciesPreset& Preset(int species);
// The preset table of `species` in the dialog's cells.
void FillPresetTable(int species, Fields& fields);
// A stored segment length as the field shows it: outside its range it is the lowest length.
double ShownSegmentLength(double stored);
// A table cell as stored: the number typed (a point or the locale's decimal separator), else
// `fallback`.
double CellValue(const wxString& text, double fallback);
// The message for the first cell of the table that holds no number (its row and column in `row`
// and `column`, its column named by `titles`), or empty when every cell holds one.
wxString CellRefusal(const Fields& fields, const wxString (&titles)[2], int* row, int* column);

// The fields a record of sub-function `sub` shows: the species preset's table unless the record
// holds a table of its own (more than twelve extra values).
Fields Load(const CCompChannelSettings& record, int sub);
// Writes the fields into the record (brought to fifteen extra values, new places 1) and the units
// into the channel's units record (when given). The sources are the caller's.
void Store(const Fields& fields, int sub, CCompChannelSettings& record, CChannelUnitsSettings* units);
// The units of the computed channel of `sub` for the stored species number.
wxString ChannelUnits(int sub, double stored_species);

} // namespace admittance
