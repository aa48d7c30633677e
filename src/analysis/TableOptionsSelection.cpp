/*
 * Converts between a list of column choices and a bit set, in both directions, limiting the list
 * so that no item reaches the time-of-day bit.
 */
#include "analysis/TableOptionsSelection.h"

namespace tableoptions {

std::vector<bool> SelectedItems(const std::bitset<128>& bits, int num_items)
{
    // Item i is parameter i + 1, which must stay below the time-mode bit.
    const int items = num_items < 0 ? 0 : (num_items > TIME_OF_DAY_BIT - 1 ? TIME_OF_DAY_BIT - 1 : num_items);
    std::vector<bool> selected(static_cast<size_t>(items), false);
    for (int i = 0; i < items; ++i)
        selected[static_cast<size_t>(i)] = bits.test(static_cast<size_t>(i + 1));
    return selected;
}

std::bitset<128> ColumnsFromSelection(const std::vector<bool>& selected, bool time_of_day)
{
    std::bitset<128> bits;
    bits.set(0);
    // Item 125 sets bit 126, the last below the time bit; later items are ignored.
    for (size_t i = 0; i < selected.size() && i + 1 < TIME_OF_DAY_BIT; ++i)
        if (selected[i])
            bits.set(i + 1);
    if (time_of_day)
        bits.set(TIME_OF_DAY_BIT);
    return bits;
}

} // namespace tableoptions
