#include "windows/ui/CFnHeader.h"

#include <vector>

#include <wx/menu.h>
#include <wx/scrolbar.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "model/ViewsSections.h"
#include "windows/FunctionGridFit.h"

int CFnHeader::FunctionCount() const
{
    const std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    return list ? static_cast<int>(list->size()) : 0;
}

int CFnHeader::Lay()
{
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    const int n = list ? static_cast<int>(list->size()) : 0;
    m_grid->CreateGrid(0, n + 1);
    m_grid->SetColLabelHeight(LABEL_HEIGHT);
    m_grid->SetColWidth(-1, 1);
    m_grid->SetMinimalAcceptableColWidth(0);
    for (int k = 0; k < n; ++k) {
        const FN_STRUCT& entry = (*list)[static_cast<size_t>(k)];
        m_grid->SetMinimalColWidth(k, fngrid::MIN_SHOWN_WIDTH);
        m_grid->SetColWidth(k, entry.m_width);
        m_grid->SetColLabelValue(k, entry.m_label);
    }
    m_grid->SetColLabelValue(n, _("add function"));
    m_grid->AutoSizeCol(n);

    const int width = m_grid->GetClientSize().x - m_grid->GetColWidth(-1);
    const fngrid::Fit fit = fngrid::FitColumns(n + 1, m_grid->GetColRight(n), width, m_scroll->GetThumbPosition());
    m_start = fit.start;
    for (int k = 0; k < fit.start && k < n; ++k) {
        m_grid->SetMinimalColWidth(k, 0);
        m_grid->SetColWidth(k, 0);
    }
    m_scroll->SetScrollbar(fit.start, fit.thumb, fit.range, fit.thumb);
    m_scroll->Show();
    return m_start;
}

void CFnHeader::OnLabelClick(wxWindow& owner, const wxGridEvent& event)
{
    const int c = event.GetCol();
    m_clicked_col = c;
    if (c < 0)
        return;
    auto* menu = new wxMenu;
    if (c < FunctionCount()) {
        menu->Append(ID_FN_DELETE, _("Delete"));
        menu->AppendSeparator();
    } else {
        m_clicked_col = -1;
    }
    AppResources::CreateAWinFunctionMenu(menu);
    CChannelChart::ShowPopupMenu(owner, menu);
}

bool CFnHeader::AddChange(int menu_id)
{
    if (!m_document)
        return false;
    m_document->AddReplaceAwinFn(menu_id, m_clicked_col);
    return true;
}

bool CFnHeader::DeleteColumn()
{
    if (!m_document)
        return false;
    m_document->AddReplaceAwinFn(-1, m_clicked_col);
    return true;
}

bool CFnHeader::ColumnResized(int column)
{
    m_clicked_col = column;
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    if (!list || column < 0 || column >= static_cast<int>(list->size()))
        return false;
    (*list)[static_cast<size_t>(column)].m_width = m_grid->GetColWidth(column);
    return true;
}
