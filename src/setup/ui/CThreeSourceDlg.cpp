/*
 * Builds, fills and reads back a dialog of three read-only channel lists. CreateWithLabels has to
 * run first, because the other two methods dereference the combo boxes it makes.
 * SetDialogParameters remembers the channel index and pairs each combo box with an entry of
 * m_lists; GetSettings reads the choices back through the same pairs and writes to the remembered
 * index, so it does nothing before a successful fill.
 */
#include "setup/ui/CThreeSourceDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ui/SourceChannelCombo.h"

bool CThreeSourceDlg::CreateWithLabels(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style, const std::array<wxString, kSources>& labels,
                                       const char* trace_name)
{
    // Only the pointer is kept, so the text must live as long as the dialog; a string literal
    // does.
    m_trace_name = trace_name;
    auto create = [&] {
        auto* top = new wxBoxSizer(wxVERTICAL);
        // One row for each source plus one for the buttons: three sources give four rows of two
        // cells.
        auto* grid = new wxFlexGridSizer(kSources + 1, 2, 0, 0);
        top->Add(grid, 0, wxALL, 5);
        const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
        for (int i = 0; i < kSources; ++i) {
            m_combos[i] = new wxComboBox(this, ID_FIRST_SOURCE + i, wxEmptyString, wxDefaultPosition,
                                         wxSize(180, -1), 0, nullptr, wxCB_READONLY);
            grid->Add(new wxStaticText(this, wxID_STATIC, labels[i]), 0, cell, 5);
            grid->Add(m_combos[i], 0, cell, 5);
        }
        grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
        auto* ok = new wxButton(this, wxID_OK, _("&OK"));
        ok->SetDefault();
        grid->Add(ok, 0, cell, 5);
        SetSizer(top);
    };
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, create))
        return false;
    // Fit comes before Centre, so that the final size is the one centred.
    Fit();
    Centre();
    return true;
}

void CThreeSourceDlg::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    WriteTraceLine(wxString::Format(wxT("%s::SetDialogParameters: m_cur_ch_index = %d"), m_trace_name, index));
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    // All three lists offer the same channels, but each gets its own copy to hold its own
    // selection and stored id.
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    for (int i = 0; i < kSources; ++i)
        ShowStoredChannel(*m_combos[i], m_lists[i], offered, record.m_raw_ch[i]);
}

void CThreeSourceDlg::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    for (int i = 0; i < kSources; ++i) {
        // Until this call the list still holds the selection from the fill, so SelectedId must
        // come after it.
        ReadSourceList(*m_combos[i], m_lists[i]);
        record.m_raw_ch[i] = m_lists[i].SelectedId();
    }
    WriteTraceLine(wxString::Format(wxT("%s::GetSettings: m_cur_ch_index = %d ch = %d, %d, %d"), m_trace_name,
                                    m_cur_ch_index, record.m_raw_ch[0], record.m_raw_ch[1], record.m_raw_ch[2]));
}
