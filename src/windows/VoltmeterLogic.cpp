/*
 * Turns requests into on/off states and packs the two states into the bits of one integer, which
 * StoreFlags writes to a view; it also limits the meter cells and menu columns.
 */
#include "windows/VoltmeterLogic.h"

#include "model/CMainWinChView.h"

namespace voltmeter {

bool ApplyMode(bool shown, int mode)
{
    switch (mode) {
    case -1:
        return !shown;
    case 0:
        return false;
    case 1:
        return true;
    default:
        return shown;
    }
}

int ShowFlags(bool online_xy, bool voltmeter)
{
    // The two flags share no bit, so adding acts as a bitwise or: both parts on give 3.
    return (online_xy ? kOnlineXYFlag : 0) + (voltmeter ? kVoltmeterFlag : 0);
}

bool VoltmeterShown(int flags) { return (flags & kVoltmeterFlag) != 0; }

bool OnlineXYShown(int flags) { return (flags & kOnlineXYFlag) != 0; }

void StoreFlags(CMainWinChView* view, bool online_xy, bool voltmeter)
{
    if (view)
        view->m_show_flags = ShowFlags(online_xy, voltmeter);
}

int CellsShown(std::size_t entries)
{
    // Compared before the cast, so a huge count cannot turn into a negative int.
    return entries > static_cast<std::size_t>(kMaxCells) ? kMaxCells : static_cast<int>(entries);
}

int MenuColumns(int columns) { return columns >= 1 && columns <= 4 ? columns : 1; }

} // namespace voltmeter
