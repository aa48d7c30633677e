/*
 * Edits a computed channel whose expression uses letters that stand for source channels.
 * SetDialogParameters fills one list per letter from the record, and GetSettings reads the
 * selections back and stores them; the base class handles the parts shared with other expression
 * dialogs through FillCommon and StoreCommon. One index k ties a letter's key, its combo box in
 * m_lists and its channel list in m_sources together, so the three must stay in the same order.
 */
#include "setup/ui/CArithmeticSetupDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ExpressionKeypad.h"
#include "setup/ui/SourceChannelCombo.h"

wxIMPLEMENT_DYNAMIC_CLASS(CArithmeticSetupDlg, wxDialog);

namespace {

// Entry 0 is A and entry 7 is H; CreateControls places the list for index k right after this key.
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
    // The controls are built through the callback, and Fit runs only once creation has succeeded.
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

    // Ten columns: a letter key, its channel list, and eight cells left to AddPad. A row with a
    // different number of items would shift the rows after it.
    auto* pad = new wxFlexGridSizer(4, 10, 2, 2);
    for (int row = 0; row < 4; ++row) {
        AddKey(pad, LETTER_KEYS[row], translate, small);
        m_lists[static_cast<size_t>(row)] = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition,
                                                           wxSize(120, -1), 0, nullptr, wxCB_READONLY);
        pad->Add(m_lists[static_cast<size_t>(row)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        AddPad(pad, row, translate, small, wide);
    }
    top->Add(pad, 0, wxALL, 5);

    // Four columns hold two key and list pairs, so E and F share a row, G and H the next, and T
    // with its caption starts the third.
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
    // No record means the lists are left untouched.
    const CCompChannelSettings* record = FillCommon(settings, index);
    if (!record)
        return;
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    const auto wanted = channelmath::WantedChannels(*record);
    for (size_t k = 0; k < m_sources.size(); ++k) {
        // Every letter gets its own copy of the offered channels, because the selection is held in
        // the list object.
        m_sources[k] = offered;
        m_sources[k].SelectOrFirst(wanted[k]);
        ShowSourceList(*m_lists[k], m_sources[k]);
    }
    // Comes last, when the lists already hold their channel names.
    FitToContents();
}

void CArithmeticSetupDlg::GetSettings(CAcquisitionSettings* settings)
{
    CCompChannelSettings* record = StoreCommon(settings, "CArithmeticSetupDlg");
    if (!record)
        return;
    // StoreChannels takes the channels from m_sources, not from the controls, so the selections
    // must be read into it first.
    for (size_t k = 0; k < m_sources.size(); ++k)
        ReadSourceList(*m_lists[k], m_sources[k]);
    channelmath::StoreChannels(m_sources, *record);
    // Traced after the letters are stored, so the trace is made from the finished record.
    TraceStored(*record);
}
