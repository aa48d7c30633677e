// The function header grids of the analysis, XY and spectrum windows: a one-row (or label-only)
// sheet whose columns are a function list of the document followed by an "add function" column,
// and the menu a click on one of its labels opens.
#pragma once

#include <functional>

#include <vector>

#include "model/ViewsSections.h"

class CPtlDocument;
class CSheet;
class wxMenu;
class wxScrollBar;
class wxWindow;

namespace fnheader {

// Recreates `grid` with `rows` rows and one column per function plus "add function", labels
// `label_height` high. With a scroll bar the columns that do not fit are scrolled as the scroll
// bar says (fngrid::FitColumns) and the scroll bar is set; returns the first shown column.
int Rebuild(CSheet& grid, wxScrollBar* scroll, const std::vector<FN_STRUCT>* list, int rows, int label_height);
// Lays a header out with `lay` (a Rebuild, which shows `scroll`, giving the first column shown)
// and leaves `scroll` shown only where the columns do not all fit; when that changes, `row` is
// laid out again and so is the header. Returns the first column shown.
int LayScrollingOnlyWhereNeeded(wxScrollBar& scroll, wxWindow& row, const std::function<int()>& lay);

// The column a function chosen after a click on label `column` of a header with `count`
// functions goes to: the clicked one, or -1 (appended) for the "add function" column.
inline int TargetColumn(int column, int count)
{
    return column < count ? column : -1;
}
// The function menu at the mouse: "Delete" (id `delete_id`) and a separator when the click was
// over a function, then the catalogue that `append` adds.
void ShowFunctionMenu(wxWindow& owner, bool over_function, int delete_id, void (*append)(wxMenu*));

// The document's function lists the windows' grids show.
enum class FnList
{
    Analysis,
    XYWindow,
    FFTWindow,
};
std::vector<FN_STRUCT>* FunctionList(CPtlDocument* document, FnList list);
// A click on label `column` of a grid showing `list`: `clicked` becomes the column a chosen
// function goes to (see TargetColumn; the clicked column itself when it is outside the column
// labels, which open no menu), then the function menu opens.
void LabelClicked(wxWindow& owner, CPtlDocument* document, FnList list, int column, int delete_id, int& clicked);
// Puts function `fn_id` into `column` of `list` (-1 appends, fn_id -1 deletes); false without a
// document.
bool ApplyFunction(CPtlDocument* document, FnList list, int fn_id, int column);

} // namespace fnheader
