/*
 * Both forms give the same text for the same cells. The sparse form sorts its cells and walks them
 * with a row and column cursor, writing the line breaks and separators between one cell and the
 * next. The dense form first finds the used rows and the leftmost used column, then writes that
 * part of the grid.
 */
#include "graphs/SheetText.h"

#include <algorithm>
#include <climits>

wxString SheetTextForm(std::vector<SheetCell> cells, const wxString& separator)
{
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const SheetCell& c) { return c.text.empty(); }),
                cells.end());
    if (cells.empty())
        return wxString();
    // Stable, so of two cells at the same place the one given first is written and the later one
    // is skipped.
    std::stable_sort(cells.begin(), cells.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    int left = INT_MAX;
    for (const SheetCell& c : cells)
        left = std::min(left, c.col);

    wxString text;
    int row = cells.front().row;
    int col = left;
    const SheetCell* previous = nullptr;
    for (const SheetCell& c : cells) {
        if (previous && previous->row == c.row && previous->col == c.col)
            continue;
        // With "a" at row 2, column 3 and "b" at row 4, column 5, left is 3: "a", two line breaks,
        // two separators, "b".
        for (; row < c.row; ++row) {
            text += wxT('\n');
            col = left;
        }
        for (; col < c.col; ++col)
            text += separator;
        text += c.text;
        previous = &c;
    }
    return text;
}

wxString SheetTextForm(const std::vector<wxString>& grid, int rows, int cols, const wxString& separator)
{
    if (rows <= 0 || cols <= 0 || grid.size() < static_cast<size_t>(rows) * static_cast<size_t>(cols))
        return wxString();
    int first = -1;
    int last = -1;
    int left = cols;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!grid[static_cast<size_t>(r) * cols + c].empty()) {
                if (first < 0)
                    first = r;
                last = r;
                left = std::min(left, c);
                break;
            }
    if (first < 0)
        return wxString();

    wxString text;
    text.reserve(static_cast<size_t>(last - first + 1) * static_cast<size_t>(cols) * 8);
    for (int r = first; r <= last; ++r) {
        if (r > first)
            text += wxT('\n');
        const wxString* row = &grid[static_cast<size_t>(r) * cols];
        int end = cols;
        // In a row without text, end stops at left, so the line stays empty.
        while (end > left && row[end - 1].empty())
            --end;
        for (int c = left; c < end; ++c) {
            if (c > left)
                text += separator;
            text += row[c];
        }
    }
    return text;
}
