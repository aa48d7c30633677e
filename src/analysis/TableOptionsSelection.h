// The column choice of the table options: list item i stands for parameter i + 1 (parameter 0,
// the row number, is never offered and always stays set); bit 127 is the time-of-day mode.
#pragma once

#include <bitset>
#include <vector>

namespace tableoptions {

inline constexpr int TIME_OF_DAY_BIT = 127;

// Which of `num_items` list items start selected for the parameter set `bits`.
std::vector<bool> SelectedItems(const std::bitset<128>& bits, int num_items);

// The parameter set of a confirmed choice: bit 0, bit i + 1 for each selected item i, and bit 127
// when the time of day was chosen; every other bit clear.
std::bitset<128> ColumnsFromSelection(const std::vector<bool>& selected, bool time_of_day);

} // namespace tableoptions
