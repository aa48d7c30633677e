#include "stimulator/ui/CStimToolBarPanel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"

CStimToolBarPanel::CStimToolBarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Stimulator")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_apply_button = new wxButton(this, ID_APPLY, _("Apply"));
    row->Add(m_apply_button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    SetSizer(row);
}

void CStimToolBarPanel::ChangeRecordingMode(bool recording)
{
    m_apply_button->SetLabel(recording ? _("Fire") : _("Apply"));
}

void CStimToolBarPanel::LoadFromAcqSettings()
{
    if (m_document)
        m_settings = m_document->GetDacSettingsVector();
}
