#include "windows/ui/FunctionHeader.h"

#include <wx/menu.h>
#include <wx/scrolbar.h>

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
    const fngrid::Fit fit = fngrid::FitColumns(n + 1, grid.GetColRight(n), width, scroll->GetThumbPosition());
    for (int k = 0; k < fit.start && k < n; ++k) {
        grid.SetMinimalColWidth(k, 0);
        grid.SetColWidth(k, 0);
    }
    scroll->SetScrollbar(fit.start, fit.thumb, fit.range, fit.thumb);
    scroll->Show();
    return fit.start;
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

} // namespace fnheader
