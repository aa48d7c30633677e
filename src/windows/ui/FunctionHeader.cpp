/*
 * Fills a header grid from a document's function list, keeps its scroll bar in step, and turns a
 * label click into a menu and a target column. LabelClicked leaves that column in the caller's
 * variable, and ApplyFunction takes a column in the same convention, with -1 for the "add
 * function" column. Nothing here rebuilds the grid after ApplyFunction, so a changed list needs
 * another Rebuild to show.
 */
#include "windows/ui/FunctionHeader.h"

#include <wx/menu.h>
#include <wx/scrolbar.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "windows/FunctionGridFit.h"

namespace fnheader {

int Rebuild(CSheet& grid, wxScrollBar* scroll, const std::vector<FN_STRUCT>* list, int rows, int label_height)
{
    const int n = list ? static_cast<int>(list->size()) : 0;
    grid.CreateGrid(rows, n + 1);
    grid.SetColLabelHeight(label_height);
    grid.SetColWidth(-1, 1);
    // The sheet-wide minimum has to be 0, or the columns scrolled past could not be collapsed
    // below.
    grid.SetMinimalAcceptableColWidth(0);
    for (int k = 0; k < n; ++k) {
        const FN_STRUCT& entry = (*list)[static_cast<size_t>(k)];
        grid.SetMinimalColWidth(k, fngrid::MIN_SHOWN_WIDTH);
        grid.SetColWidth(k, entry.m_width);
        grid.SetColLabelValue(k, entry.m_label);
    }
    grid.SetColLabelValue(n, _("add function"));
    grid.AutoSizeCol(n);
    if (!scroll)
        return 0;
    const int width = grid.GetClientSize().x - grid.GetColWidth(-1);
    // GetColRight(n) stands for the full width of all columns, so it is read after the last column
    // is auto-sized and before any column is collapsed.
    const fngrid::Fit fit = fngrid::FitColumns(n + 1, grid.GetColRight(n), width, scroll->GetThumbPosition());
    // Scrolling works by collapsing the leading columns. Each column's minimum is lowered first,
    // as it would otherwise hold the width at MIN_SHOWN_WIDTH. With fit.start 2, columns 0 and 1
    // vanish and column 2 comes first; k < n keeps the "add function" column from being collapsed.
    for (int k = 0; k < fit.start && k < n; ++k) {
        grid.SetMinimalColWidth(k, 0);
        grid.SetColWidth(k, 0);
    }
    scroll->SetScrollbar(fit.start, fit.thumb, fit.range, fit.thumb);
    scroll->Show();
    return fit.start;
}

int LayScrollingOnlyWhereNeeded(wxScrollBar& scroll, wxWindow& row, const std::function<int()>& lay)
{
    // Read before lay(), because Rebuild shows the scroll bar whether or not it is needed.
    const bool shown = scroll.IsShown();
    int first = lay();
    const bool scrolls = scroll.GetRange() > scroll.GetThumbSize() || first > 0;
    // Showing or hiding the bar changes the room in the row, so the columns are fitted a second
    // time to the new width.
    if (shown != scrolls) {
        scroll.Show(scrolls);
        row.Layout();
        first = lay();
    }
    // The second lay() may have shown the bar again, so the decision is applied once more.
    scroll.Show(scrolls);
    return first;
}

void ShowFunctionMenu(wxWindow& owner, bool over_function, int delete_id, void (*append)(wxMenu*))
{
    auto* menu = new wxMenu;
    if (over_function) {
        menu->Append(delete_id, _("Delete"));
        menu->AppendSeparator();
    }
    append(menu);
    CChannelChart::ShowPopupMenu(owner, menu);
}

std::vector<FN_STRUCT>* FunctionList(CPtlDocument* document, FnList list)
{
    if (!document)
        return nullptr;
    switch (list) {
    case FnList::XYWindow:
        return document->GetXYwinFnMap();
    case FnList::FFTWindow:
        return document->GetFFTwinFnMap();
    case FnList::Analysis:
        break;
    }
    return document->GetAwinFnMap();
}

void LabelClicked(wxWindow& owner, CPtlDocument* document, FnList list, int column, int delete_id, int& clicked)
{
    clicked = column;
    if (column < 0)
        return;
    const std::vector<FN_STRUCT>* functions = FunctionList(document, list);
    // With 3 functions, a click on column 1 gives 1 and the menu offers "Delete"; a click on
    // column 3 gives -1 and it does not. A null list counts as empty, so every label then gives
    // -1.
    clicked = TargetColumn(column, functions ? static_cast<int>(functions->size()) : 0);
    void (*append)(wxMenu*) = list == FnList::XYWindow    ? &AppResources::CreateXYWinFunctionMenu
                              : list == FnList::FFTWindow ? &AppResources::CreateFFTWinFunctionMenu
                                                          : &AppResources::CreateAWinFunctionMenu;
    ShowFunctionMenu(owner, clicked >= 0, delete_id, append);
}

// True says only that there was a document; what the document made of the request is not reported.
bool ApplyFunction(CPtlDocument* document, FnList list, int fn_id, int column)
{
    if (!document)
        return false;
    switch (list) {
    case FnList::XYWindow:
        document->AddReplaceXYwinFn(fn_id, column);
        break;
    case FnList::FFTWindow:
        document->AddReplaceFFTwinFn(fn_id, column);
        break;
    case FnList::Analysis:
        document->AddReplaceAwinFn(fn_id, column);
        break;
    }
    return true;
}

} // namespace fnheader
