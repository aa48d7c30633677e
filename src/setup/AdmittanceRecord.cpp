/*
 * Converts an admittance channel's computed-channel record to the dialog's fields and back. Load
 * starts from the species' preset table, then overlays the record's own calibration table and, for
 * the volume sub-function, its extra values. Store reverses the scaling, makes the extra values
 * exactly kExtraCount long and derives the unit names from the species number it has just written.
 */
#include "setup/AdmittanceRecord.h"

#include <cmath>

#include "common/TypedNumber.h"
#include "common/NumberText.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"

namespace admittance {

int SpeciesOf(double stored)
{
    // The limit keeps the cast to int defined; NaN and infinity read as species 0.
    if (!std::isfinite(stored) || std::fabs(stored) > 1e9)
        return 0;
    // The fraction goes first, then the last digit: 19.9 gives 19, then index 1. A stored 25 gives
    // 2, which stands only if it is below kSpeciesCount.
    const int species = static_cast<int>(std::trunc(stored)) / 10;
    return species >= 0 && species < kSpeciesCount ? species : 0;
}

const SpeciesPreset& Preset(int species)
{
    return kSpecies[species == 0 ? 0 : 1];
}

void FillPresetTable(int species, Fields& fields)
{
    const SpeciesPreset& preset = Preset(species);
    for (int r = 0; r < kCalibrationRows; ++r) {
        fields.cells[2 * r] = wxString::FromUTF8(numtext::FormatG(preset.magnitude[r]));
        fields.cells[2 * r + 1] = wxString::FromUTF8(numtext::FormatG(preset.phase[r]));
    }
}

double ShownSegmentLength(double stored)
{
    // NaN fails both comparisons, so it too shows as the lowest length.
    return stored >= kMinSegmentLength && stored <= kMaxSegmentLength ? stored : kMinSegmentLength;
}

double CellValue(const wxString& text, double fallback)
{
    double value = 0.0;
    return typednumber::Read(text, value) ? value : fallback;
}

wxString CellRefusal(const Fields& fields, const wxString (&titles)[2], int* row, int* column)
{
    // Cells lie row by row in one array, so row 2, column 1 is cell 5.
    return typednumber::TableRefusal(
        kCalibrationRows, [&fields](size_t r, int c) { return fields.cells[2 * r + static_cast<size_t>(c)]; },
        [](const wxString& text) {
            double value = 0.0;
            return typednumber::Read(text, value);
        },
        titles[0], titles[1], row, column);
}

Fields Load(const CCompChannelSettings& record, int sub)
{
    Fields fields;
    const std::vector<double>& extra = record.m_extra_param;
    fields.sigma_epsilon = record.m_param[1] / 1000.0;
    fields.species = SpeciesOf(record.m_param[2]);
    if (sub == kVolumeSubFunction) {
        fields.gb_es = record.m_param[3];
        fields.gb_ed = record.m_param[4];
    }
    // Fills all the cells first, so a record without a table of its own still shows numbers.
    FillPresetTable(fields.species, fields);
    if (extra.size() > 2 * kCalibrationRows) {
        for (int i = 0; i < 2 * kCalibrationRows; ++i)
            fields.cells[i] = wxString::FromUTF8(numtext::FormatG(extra[i]));
    }
    // Entries 12 to 14 exist only in a full record; with a shorter one these three fields keep
    // their defaults.
    if (sub == kVolumeSubFunction && extra.size() >= kExtraCount) {
        fields.stroke_volume = extra[12];
        fields.segment_length = ShownSegmentLength(extra[13]);
        fields.blood_resistivity = extra[14];
    }
    return fields;
}

wxString ChannelUnits(int sub, double stored_species)
{
    const bool large = stored_species != 0.0;
    if (sub == kVolumeSubFunction)
        return large ? wxT("mL") : wxT("uL");
    return large ? wxT("mS") : wxT("uS");
}

void Store(const Fields& fields, int sub, CCompChannelSettings& record, CChannelUnitsSettings* units)
{
    record.m_param[1] = 1000.0 * fields.sigma_epsilon;
    record.m_param[2] = 10.0 * fields.species;
    if (units) {
        // Uses the species number stored just above, so the units agree with the new record, not
        // the old one.
        const wxString name = ChannelUnits(sub, record.m_param[2]);
        units->m_unit_name = name;
        units->m_default_unit_name = name;
    }
    // Must come before the indexed writes below. Outside the volume sub-function, entries 12 to 14
    // keep their old values, or 1 where they are new.
    record.m_extra_param.resize(kExtraCount, 1.0);
    for (int r = 0; r < kCalibrationRows; ++r) {
        // A cell that holds no number is stored as magnitude 1000 or phase 1.
        record.m_extra_param[2 * r] = CellValue(fields.cells[2 * r], 1000.0);
        record.m_extra_param[2 * r + 1] = CellValue(fields.cells[2 * r + 1], 1.0);
    }
    if (sub == kVolumeSubFunction) {
        record.m_param[3] = fields.gb_es;
        record.m_param[4] = fields.gb_ed;
        record.m_extra_param[12] = fields.stroke_volume;
        record.m_extra_param[13] = fields.segment_length;
        record.m_extra_param[14] = fields.blood_resistivity;
    }
}

} // namespace admittance
