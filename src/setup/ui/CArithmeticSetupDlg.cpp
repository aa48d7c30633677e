#include "setup/ui/CArithmeticSetupDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ExpressionKeypad.h"
#include "setup/ui/SourceChannelCombo.h"

wxIMPLEMENT_DYNAMIC_CLASS(CArithmeticSetupDlg, wxDialog);

namespace {

const int LETTER_KEYS[channelmath::LETTERS] = {
    expressionkeys::ID_A, expressionkeys::ID_B, expressionkeys::ID_C, expressionkeys::ID_D,
    expressionkeys::ID_E, expressionkeys::ID_F, expressionkeys::ID_G, expressionkeys::ID_H,
};

} // namespace

CArithmeticSetupDlg::CArithmeticSetupDlg() : CExpressionDialogBase(CExpressionCheck::CHANNEL_MATH_VARIABLES) {}

CArithmeticSetupDlg::CArithmeticSetupDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                         const wxSize& size, long style)
    : CArithmeticSetupDlg()
{
    Create(parent, id, caption, pos, size, style);
}

bool CArithmeticSetupDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    Fit();
    return true;
}

void CArithmeticSetupDlg::CreateControls()
{
    // The key labels of Channel Math are not translated.
    const bool translate = false;
    const wxSize small(30, -1), wide(50, -1);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* pad = new wxFlexGridSizer(4, 10, 2, 2);
    for (int row = 0; row < 4; ++row) {
        AddKey(pad, LETTER_KEYS[row], translate, small);
        m_lists[static_cast<size_t>(row)] = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition,
                                                           wxSize(120, -1), 0, nullptr, wxCB_READONLY);
        pad->Add(m_lists[static_cast<size_t>(row)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        AddPad(pad, row, translate, small, wide);
    }
    top->Add(pad, 0, wxALL, 5);

    auto* more = new wxFlexGridSizer(3, 4, 2, 2);
    for (int k = 4; k < channelmath::LETTERS; ++k) {
        AddKey(more, LETTER_KEYS[k], translate, small);
        m_lists[static_cast<size_t>(k)] = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition,
                                                         wxSize(120, -1), 0, nullptr, wxCB_READONLY);
        more->Add(m_lists[static_cast<size_t>(k)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    }
    AddKey(more, expressionkeys::ID_T, translate, small);
    more->Add(new wxStaticText(this, wxID_STATIC, wxT("Time in Block")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    top->Add(more, 0, wxALL, 5);

    top->Add(MakeExpressionRow(50), 0, wxEXPAND | wxALL, 5);
    top->Add(MakeButtonRow(), 0, wxEXPAND | wxALL, 5);
    SetSizer(top);
}

void CArithmeticSetupDlg::SetDialogParameters(CAcquisitionSettings* settings, int index)
{
    m_cur_ch_index = -1;
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size() ||
        static_cast<size_t>(index) >= settings->m_comp_units.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    const CChannelUnitsSettings& units = settings->m_comp_units[static_cast<size_t>(index)];
    m_units->ChangeValue(units.m_unit_name);
    m_title->ChangeValue(units.GetTitle());
    ShowExpression(record.m_fn_str);

    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    const auto wanted = channelmath::WantedChannels(record);
    for (size_t k = 0; k < m_sources.size(); ++k) {
        m_sources[k] = offered;
        m_sources[k].SelectOrFirst(wanted[k]);
        ShowSourceList(*m_lists[k], m_sources[k]);
    }
    Fit();
    GetSizer()->SetSizeHints(this);
    Fit();
}

void CArithmeticSetupDlg::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size() ||
        static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_units.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CArithmeticSetupDlg::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_fn_str = m_expression->GetValue();
    for (size_t k = 0; k < m_sources.size(); ++k)
        ReadSourceList(*m_lists[k], m_sources[k]);
    channelmath::StoreChannels(m_sources, record);
    CChannelUnitsSettings& units = settings->m_comp_units[static_cast<size_t>(m_cur_ch_index)];
    units.m_unit_name = m_units->GetValue();
    units.SetTitle(m_title->GetValue());
    WriteTraceLine(wxString::Format(wxT("\t: ch1 = %d ch2 = %d ch3 = %d ch4 = %d fn_str = "), record.m_raw_ch[0],
                                    record.m_raw_ch[1], record.m_raw_ch[2], record.m_raw_ch[3]) +
                   record.m_fn_str);
}
