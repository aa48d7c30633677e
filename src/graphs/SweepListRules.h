// The rules of the recording panel's sweep list that need no window: how the one-line list of
// sweep labels is scrolled to fit its width, and which sweep a click, a key step or a deletion
// leaves shown. The recording panel and the scope window apply them to their sheets.
#pragma once

#include <vector>

namespace sweeplist {

// How the list is scrolled after a rebuild.
struct SweepListFit
{
    // Columns before this one are hidden (width 0).
    int first_visible = 0;
    // Thumb and page size of the list's scroll bar.
    int thumb = 0;
    // Range of the list's scroll bar: the number of sweeps.
    int range = 0;
    // The sweep shown and highlighted: the current one, or the newest when the current one is
    // not a sweep (-1 when there are none).
    int current = -1;
};

// The fit of `column_widths` (each column sized to its label) into a sheet `sheet_width` pixels
// wide. `scroll_position` is where the user left the scroll bar; `current` the sweep shown (-1
// for none yet). When the labels do not all fit and the current sweep is the newest (or none),
// the list follows its end: the first visible column is the one after the first column whose
// right edge lies beyond (total − sheet width), and the thumb covers the columns from there.
// When they all fit, the thumb covers the whole range. A list that keeps the user's scroll
// position while the newest sweep is current (the scope window's) passes `follow_newest` false:
// it follows the end only when no sweep is current.
SweepListFit FitSweepList(const std::vector<int>& column_widths, int sheet_width, int scroll_position, int current,
                          bool follow_newest = true);

// The sweep shown after a click on column `clicked`; -1 when nothing changes (during an
// acquisition, a click on the sweep already shown, or a column that is not a sweep).
int SweepAfterClick(int clicked, int current, int count, bool idle);

// The sweep shown after a key step (`step` above 0 steps forward, else back); -1 when nothing
// changes (during an acquisition or at either end).
int SweepAfterStep(int current, int step, int count, bool idle);

// The current sweep after sweep `deleted` was deleted: a later or the same sweep moves back by
// one (deleting the first sweep while it is shown gives -1, which the next rebuild turns into the
// newest sweep).
int SweepAfterDelete(int current, int deleted);

} // namespace sweeplist
