#pragma once

// How the metabolic rows read the gas channels. An O2 trace that never rises above 1 is a
// fraction; a CO2 trace at or below 1 is one when its rise above the inspired CO2, read times 100,
// matches the O2's fall below the inspired O2 better than as it is (in breathed gas the CO2 rises
// by 0.7 to 1.0 times what the O2 falls). Without an O2 fall to judge by, the CO2 is a fraction
// when its unit names one (`co2_unit_fraction`, set by the caller) or when the O2 is one.
// Fractions are read times 100.
struct GasReading
{
    bool co2_unit_fraction = false; // in
    bool read = false;              // out: the channels were judged
    bool o2_fraction = false;       // out
    bool co2_fraction = false;      // out
};
