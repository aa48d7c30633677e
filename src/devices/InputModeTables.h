// The value tables of the input-mode manager dialogs: the high-pass, low-pass and input-range
// choices of each amplifier kind (the mode type a driver gives a channel's modes), and the fixed
// lists of the plain input manager. The built-in modes themselves are in Gen2Tables.h.
#pragma once

#include <array>
#include <span>

namespace inputmodes {

// High-pass corners in thousandths of a hertz (0: DC coupled).
inline constexpr std::array<int, 4> HP_VALUES{0, 30, 300, 3000};
inline constexpr std::array<int, 5> FINCH_HP_VALUES{50, 500, 5000, 30000, 100000};
inline constexpr std::array<int, 4> ELVIS_HP_VALUES{500, 5000, 10000, 100000};
inline constexpr std::array<int, 1> ELVIS_DIN_HP_VALUES{0};

// Low-pass corners in hertz.
inline constexpr std::array<int, 30> LP_VALUES{10,   20,   30,   40,   50,   60,   70,   80,   90,    100,
                                               150,  200,  300,  400,  500,  600,  700,  800,  900,   1000,
                                               2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
inline constexpr std::array<int, 31> FINCH_LP_VALUES{5,    10,   20,   30,   40,   50,   60,   70,   80,   90,   100,
                                                     150,  200,  300,  400,  500,  600,  700,  800,  900,  1000,
                                                     2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
inline constexpr std::array<int, 5> ELVIS_LP_VALUES{5, 25, 150, 2000, 10000};

// Input ranges in millivolts (± the value).
inline constexpr std::array<float, 8> RANGE_VALUES{1000.0f, 250.0f, 125.0f, 50.0f, 25.0f, 10.0f, 5.0f, 2.5f};
inline constexpr std::array<float, 7> RANGE_DC_VALUES{1000.0f, 500.0f, 200.0f, 100.0f, 50.0f, 20.0f, 10.0f};
inline constexpr std::array<float, 7> FINCH_RANGE_VALUES{250.0f, 125.0f, 50.0f, 25.0f, 12.5f, 5.0f, 2.5f};
inline constexpr std::array<float, 4> ELVIS_BIO_RANGE_VALUES{10.0f, 200.0f, 500.0f, 1000.0f};
inline constexpr std::array<float, 4> ELVIS_DIN_RANGE_VALUES{1.0f, 2.0f, 5.0f, 10.0f};

// The ranges of the plain input manager, which keeps a range as 1000 / range in the gain index.
inline constexpr std::array<float, 8> PLAIN_RANGE_VALUES{1000.0f, 250.0f, 125.0f, 50.0f, 25.0f, 12.5f, 5.0f, 2.5f};

// The tables of one amplifier kind.
struct KindTables
{
    int kind;                       // 2, 3, 4 or 5
    std::span<const int> hp;
    std::span<const int> lp;
    std::span<const float> ranges;     // with a high-pass other than the first entry
    std::span<const float> dc_ranges;  // with the first high-pass entry; empty: `ranges` always
    int fixed_modes;                // leading built-in modes, shown with their own values only
    bool dc_label;                  // the first high-pass entry reads "DC"
};

// The tables of `kind`; any kind other than 3, 4 and 5 has those of kind 2.
const KindTables& TablesOfKind(int kind);

} // namespace inputmodes
