// The recording panel's marks bar and mark labels.
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/combobox.h>

#include "app/CPtlDocument.h"

void CProMainWindow::OnAddMark(wxCommandEvent&)
{
    wxString text = m_mark_text->GetValue();
    AddMark(text);
}

bool CProMainWindow::AddMark(wxString& text)
{
    Count("AddMark");
    (void)text;
    return true;
}

void CProMainWindow::OnKeyReturn(wxCommandEvent& event)
{
    Count("OnKeyReturn");
    event.Skip();
}

void CProMainWindow::MoveMarkCursor(bool left)
{
    Count(left ? "MoveMarkCursor(left)" : "MoveMarkCursor(right)");
    const long point = m_mark_text->GetInsertionPoint();
    if (FindFocus() != m_mark_text)
        m_mark_text->SetFocus();
    if (left && point > 0)
        m_mark_text->SetInsertionPoint(point - 1);
    else if (!left && point < m_mark_text->GetLastPosition())
        m_mark_text->SetInsertionPoint(point + 1);
}

void CProMainWindow::UpdatePresetMarkDropdown()
{
    Count("UpdatePresetMarkDropdown");
    m_mark_text->Clear();
    if (const wxArrayString* presets = m_document->GetPresetMarksVector())
        m_mark_text->Append(*presets);
}

void CProMainWindow::ResetMarkLocation(wxCommandEvent&)
{
    Count("ResetMarkLocation");
    m_need_redraw = true;
}

void CProMainWindow::DisplayMarks() {}

void CProMainWindow::OnMarkMenu(wxCommandEvent&) {}

void CProMainWindow::OnMarkTextSelected(wxCommandEvent&) {}

void CProMainWindow::AddToPresetMarks(wxCommandEvent&) {}

void CProMainWindow::DeleteFromPresetMarks(wxCommandEvent&) {}

void CProMainWindow::EditMarkText(wxCommandEvent&) {}

void CProMainWindow::DeleteMark(wxCommandEvent&) {}

void CProMainWindow::OnGoToMark(wxCommandEvent&) {}

void CProMainWindow::OnMouseEvent(wxMouseEvent& event) { event.Skip(); }

void CProMainWindow::OnTextInput(wxKeyEvent& event) { event.Skip(); }
