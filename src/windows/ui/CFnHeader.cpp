/*
 * Forwards the header's operations to the shared fnheader steps, always on the analysis list. The
 * clicked column is the state that links them: menu choices and deletion carry no column of their
 * own and act on m_clicked_col.
 */
#include "windows/ui/CFnHeader.h"

#include <vector>

#include <wx/grid.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CSheet.h"
#include "model/ViewsSections.h"
#include "windows/ui/FunctionHeader.h"

// The scope window's header over the shared function-header steps, on the analysis list.

int CFnHeader::FunctionCount() const
{
    // A missing document or list counts as zero functions.
    const std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    return list ? static_cast<int>(list->size()) : 0;
}

int CFnHeader::Lay()
{
    m_start = fnheader::Rebuild(*m_grid, m_scroll, m_document ? m_document->GetAwinFnMap() : nullptr, 0, LABEL_HEIGHT);
    return m_start;
}

void CFnHeader::OnLabelClick(wxWindow& owner, const wxGridEvent& event)
{
    fnheader::LabelClicked(owner, m_document, fnheader::FnList::Analysis, event.GetCol(), ID_FN_DELETE, m_clicked_col);
}

bool CFnHeader::AddChange(int menu_id)
{
    return fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, menu_id, m_clicked_col);
}

bool CFnHeader::DeleteColumn()
{
    // Deletion takes the same path as a menu choice, with -1 in place of a menu id.
    return fnheader::ApplyFunction(m_document, fnheader::FnList::Analysis, -1, m_clicked_col);
}

bool CFnHeader::ColumnResized(int column)
{
    // Stored before the range check, so a rejected column is remembered too. With three functions,
    // columns 0 to 2 pass and column 3, the "add function" one, returns false.
    m_clicked_col = column;
    std::vector<FN_STRUCT>* list = m_document ? m_document->GetAwinFnMap() : nullptr;
    if (!list || column < 0 || column >= static_cast<int>(list->size()))
        return false;
    (*list)[static_cast<size_t>(column)].m_width = m_grid->GetColWidth(column);
    return true;
}
