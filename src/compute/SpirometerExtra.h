// Positions of the extra parameters of a spirometry volume channel (function 4, sub-functions 0,
// 1, 2, 7 and 8). The set-up dialog writes them and the evaluators read them: both take the
// positions from here.
#pragma once

#include <cstddef>

namespace spiroextra {

inline constexpr std::size_t PRESSURE = 0;      // atmospheric pressure, mmHg
inline constexpr std::size_t INHALED_TEMP = 1;  // inhaled air (mixing chamber for sub-function 8), deg C
inline constexpr std::size_t VAPOUR = 2;        // water-vapour pressure of the inhaled air, mmHg
inline constexpr std::size_t FLOW_HEAD = 3;     // flow-head type: 0 to 2 fixed heads, 3 calibrated curve
inline constexpr std::size_t EXHALED_TEMP = 4;  // exhaled air (mixing chamber for sub-function 8), deg C
inline constexpr std::size_t HUMIDITY = 5;      // atmospheric relative humidity, %
inline constexpr std::size_t BASELINE_MODE = 6; // 0: mean of the first seconds, 1: a fixed value
// Always written: positions 0 to 6.
inline constexpr std::size_t FIXED_COUNT = 7;

// A calibrated flow head (type 3) appends its curve.
inline constexpr std::size_t CURVE_STEP = 7;    // volts per level
inline constexpr std::size_t CURVE_VERSION = 8; // 1: two halves (positive, negative); 2: one curve
inline constexpr std::size_t CURVE_GAIN = 9;    // gain of a version-2 curve
inline constexpr std::size_t CURVE_VALUES = 13; // first conductance value; 10 to 12 hold 1.0

inline constexpr int CALIBRATED_HEAD = 3;

} // namespace spiroextra
