// How a function header and the value grids under it show their columns when they do not fit:
// the columns scrolled off to the left keep their place but get width 0, and the header's scroll
// bar spans one position per column. Shared by the analysis, scope, XY and FFT windows, whose
// header grid and strips' value grids line up column by column.
#pragma once

#include <vector>

namespace fngrid {

// The smallest width a shown function column may be dragged to.
inline constexpr int MIN_SHOWN_WIDTH = 5;
// The width of a newly added function column.
inline constexpr int NEW_COLUMN_WIDTH = 70;

struct Fit
{
    // First column shown: columns before it get width 0.
    int start = 0;
    // Scroll bar thumb (and page) size and range, in columns.
    int thumb = 1;
    int range = 1;
};

// The fit of a header of `columns` columns (the functions and the "add function" column) whose
// last column ends at `right_edge` pixels (all columns shown) in a grid `grid_width` pixels wide,
// with the scroll bar at `position`. When everything fits the start is 0 and the thumb spans every
// column; otherwise the start is the position (kept inside the columns) and the thumb is the share
// of the columns that fits, at least 1.
Fit FitColumns(int columns, int right_edge, int grid_width, int position);

// The width column `column` gets when the first shown column is `start`; `stored` is its width in
// the function list.
inline int ShownWidth(int column, int start, int stored)
{
    return column < start ? 0 : stored;
}
inline int ShownMinimalWidth(int column, int start)
{
    return column < start ? 0 : MIN_SHOWN_WIDTH;
}

// Whether the value label of column `column` is rewritten: shown and with a value.
inline bool TakesValue(int column, int start, int value_count)
{
    return column >= start && column < value_count;
}

} // namespace fngrid
