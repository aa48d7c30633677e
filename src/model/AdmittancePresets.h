// The species presets of the admittance-catheter channels: the six calibration solutions with the
// magnitude and phase a catheter reads in each, the units of the species, and what a new
// admittance channel starts with (the rodent preset). The set-up dialog and the new-channel
// defaults both take their numbers from here.
#pragma once

#include <vector>

namespace admittance {

inline constexpr int kCalibrationRows = 6;
inline constexpr int kSpeciesCount = 2;

struct SpeciesPreset
{
    const char* name;
    // Conductivity of each calibration solution, as its row is labelled.
    const char* conductivity[kCalibrationRows];
    double magnitude[kCalibrationRows];
    double phase[kCalibrationRows];
    // Units of the blood conductances and of the stroke volume.
    const char* conductance_units;
    const char* volume_units;
};

inline constexpr SpeciesPreset kSpecies[kSpeciesCount] = {
    {"Rodent",
     {"1000", "2000", "4000", "6000", "8000", "10000"},
     {500, 1000, 2000, 3000, 4000, 5000},
     {4, 3, 2, 1, 0.5, 0.5},
     "uS",
     "uL"},
    {"Large Animal",
     {"4000", "6000", "7000", "8000", "9000", "10000"},
     {4000, 6000, 7000, 8000, 9000, 10000},
     {0, 0, 0, 0, 0, 0},
     "mS",
     "mL"},
};

// A new channel's stored values: sigma/epsilon (×1000), blood conductance at end-systole and
// end-diastole, stroke volume, segment length (mm) and blood resistivity (ohm.m).
inline constexpr double kNewSigmaEpsilon = 120000;
inline constexpr double kNewGbEs = 1635;
inline constexpr double kNewGbEd = 2345;
inline constexpr double kNewStrokeVolume = 25;
inline constexpr double kNewSegmentLength = 4.5;
inline constexpr double kNewBloodResistivity = 2;

// The extra values of a new channel: the rodent table as magnitude and phase pairs, then the
// stroke volume, segment length and blood resistivity.
inline std::vector<double> NewEntryExtraParams()
{
    std::vector<double> values;
    for (int r = 0; r < kCalibrationRows; ++r) {
        values.push_back(kSpecies[0].magnitude[r]);
        values.push_back(kSpecies[0].phase[r]);
    }
    values.push_back(kNewStrokeVolume);
    values.push_back(kNewSegmentLength);
    values.push_back(kNewBloodResistivity);
    return values;
}

} // namespace admittance
