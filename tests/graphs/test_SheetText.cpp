// The sheet's text form of copies and exports.
#include "graphs/SheetText.h"

#include <gtest/gtest.h>

TEST(SheetText, SparseAndDenseCellsGiveTheSameLines)
{
    struct Case
    {
        std::vector<SheetCell> cells;
        const char* expected;
    };
    const Case cases[] = {
        {{{0, 0, wxT("a")}, {0, 2, wxT("c")}, {2, 1, wxT("x")}}, "a\t\tc\n\n\tx"},
        // Leading empty rows and columns are dropped; empty texts do not count; no final line end.
        {{{3, 2, wxT("p")}, {4, 4, wxT("q")}, {5, 1, wxT("")}}, "p\n\t\tq"},
        {{{1, 1, wxT("")}}, ""},
        // Any order, a repeated cell once.
        {{{1, 0, wxT("b")}, {0, 1, wxT("a")}, {0, 1, wxT("a")}}, "\ta\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SheetTextForm(c.cells).utf8_string(), c.expected);
        std::vector<wxString> grid(7 * 5);
        for (const SheetCell& cell : c.cells)
            grid[cell.row * 5 + cell.col] = cell.text;
        EXPECT_EQ(SheetTextForm(grid, 7, 5).utf8_string(), c.expected);
    }
    EXPECT_EQ(SheetTextForm({{0, 0, wxT("a")}, {0, 1, wxT("b")}}, wxT(", ")).utf8_string(), "a, b");
}
