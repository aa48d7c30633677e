#include "setup/ui/CCardiacDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ui/SourceChannelCombo.h"

wxIMPLEMENT_DYNAMIC_CLASS(CCardiacDlg, wxDialog);

CCardiacDlg::CCardiacDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CCardiacDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    // The callback builds the controls during creation; when creation fails, Fit is skipped and
    // false is returned.
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    Fit();
    return true;
}

void CCardiacDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    // Both lists are created before the buttons, and keyboard focus follows creation order: Lead
    // I, Lead II, Cancel, OK. The place in the grid comes from the order of the Add calls instead.
    m_lead_i = new wxComboBox(this, ID_LEAD_I, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                              wxCB_DROPDOWN);
    m_lead_ii = new wxComboBox(this, ID_LEAD_II, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                               wxCB_DROPDOWN);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Lead I:")), 0, cell, 5);
    grid->Add(m_lead_i, 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Lead II:")), 0, cell, 5);
    grid->Add(m_lead_ii, 0, cell, 5);
    grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    // Makes Enter choose OK although Cancel was added first.
    ok->SetDefault();
    grid->Add(ok, 0, cell, 5);
    SetSizer(top);
}

void CCardiacDlg::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    // An index outside the records changes nothing; on a first call m_cur_ch_index stays -1, and
    // GetSettings then writes nothing either.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    // Each lead has its own list object, since the selections are independent.
    ShowStoredChannel(*m_lead_i, m_lead_i_list, offered, record.m_raw_ch[0]);
    ShowStoredChannel(*m_lead_ii, m_lead_ii_list, offered, record.m_raw_ch[1]);
}

void CCardiacDlg::GetSettings(CAcquisitionSettings* settings)
{
    // The index is tested again because these settings need not be the object that filled the
    // dialog and may hold fewer records.
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CCardiacDlg::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    // SelectedId below works on the list objects, so the combo boxes must be read into them first.
    ReadSourceList(*m_lead_i, m_lead_i_list);
    ReadSourceList(*m_lead_ii, m_lead_ii_list);
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_raw_ch[0] = m_lead_i_list.SelectedId();
    record.m_raw_ch[1] = m_lead_ii_list.SelectedId();
    // Logs the ids as they now stand in the record.
    WriteTraceLine(wxString::Format(wxT("\t: ch1 = %d ch2 = %d "), record.m_raw_ch[0], record.m_raw_ch[1]));
}
