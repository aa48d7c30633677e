// The voltmeter panel's rules without its windows: which parts are on, the view's show flags,
// how many meter cells an entry list fills and the column choice of the options menu.
#pragma once

#include <cstddef>

class CMainWinChView;

namespace voltmeter {

// Meter cells of the panel.
inline constexpr int kMaxCells = 16;
// Show flags of a view.
inline constexpr int kOnlineXYFlag = 1;
inline constexpr int kVoltmeterFlag = 2;

// The state of a part after a request: -1 toggles, 0 switches off, 1 on, anything else keeps it.
bool ApplyMode(bool shown, int mode);
// The view's show flags for the two parts.
int ShowFlags(bool online_xy, bool voltmeter);
bool VoltmeterShown(int flags);
bool OnlineXYShown(int flags);
// Writes the flags into `view` (when there is one).
void StoreFlags(CMainWinChView* view, bool online_xy, bool voltmeter);
// Cells filled by `entries` voltmeter entries.
int CellsShown(std::size_t entries);
// The column count the options menu checks: `columns` when it is 1 to 4, else 1.
int MenuColumns(int columns);

} // namespace voltmeter
