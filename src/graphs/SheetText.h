// The sheet's text form: how copies, pastes and text exports turn sheet cells into text and back.
//
// The cells taken (a whole grid, or the selected blocks) become one line per sheet row, from the
// first row holding a non-empty cell to the last; rows between them without text give empty lines.
// Every line starts at the leftmost column holding text in any of those rows, each column step adds
// one separator so that empty cells keep their place, and a line ends after its last non-empty
// cell. Lines are joined by "\n", with none after the last. Labels are not part of it.
#pragma once

#include <vector>

#include <wx/string.h>

struct SheetCell
{
    int row = 0;
    int col = 0;
    wxString text;
};

// The text form of `cells` (any order; empty texts are dropped; a cell given twice counts once).
wxString SheetTextForm(std::vector<SheetCell> cells, const wxString& separator = wxT("\t"));

// The text form of a dense grid: `rows` rows of `cols` texts each, row-major.
wxString SheetTextForm(const std::vector<wxString>& grid, int rows, int cols, const wxString& separator = wxT("\t"));
