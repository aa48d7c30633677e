// The toolbar row's two multi-state buttons (view and output sequence): a label part that sends a
// button click and an arrow part that sends mmEVT_DROP_TOGGLE, both bound to the same handler.
#include "mainwindow/ui/CMainFrame.h"

#include <wx/panel.h>

#include "common/ui/mmMultiButton.h"

wxWindow* CMainFrame::CreateMultiButton(wxWindow* parent, int id, const wxString& label)
{
    return new mmMultiButton(parent, id, label, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                             mmMB_DROPDOWN | wxBORDER_NONE);
}

void CMainFrame::BindDropToggle(int first, int last, std::function<void(wxCommandEvent&)> handler)
{
    Bind(mmEVT_DROP_TOGGLE, handler, first, last);
}

wxString CMainFrame::GetMultiButtonLabel(wxWindow* button) const
{
    return button ? button->GetLabel() : wxString();
}

void CMainFrame::SetViewButtonLabel(const wxString& label)
{
    if (m_view_button) {
        m_view_button->SetLabel(label);
        m_toolbar_panel->Layout();
    }
}

void CMainFrame::SetSequenceButtonLabel(const wxString& label)
{
    if (m_sequence_button) {
        m_sequence_button->SetLabel(label);
        m_toolbar_panel->Layout();
    }
}
