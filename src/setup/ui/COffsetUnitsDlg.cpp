/*
 * Asks for the value that the mean between the cursors should become, and for the blocks the
 * change applies to. The constructor builds and sizes the window, UpdateDialogData puts the
 * present mean into the field, and GetDialogData hands back the typed number with the two ticks.
 * The number lives only as text in between, so it is parsed anew at each read.
 */
#include "setup/ui/COffsetUnitsDlg.h"

#include <limits>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "common/ui/NumberField.h"
#include "setup/ui/DialogButtonRow.h"

COffsetUnitsDlg::COffsetUnitsDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style)
{
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
}

void COffsetUnitsDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_next_block = new wxCheckBox(this, ID_NEXT_BLOCK, _("Apply units to the next recorded block"));
    // An untouched dialog applies to the next recorded block but not to all blocks, whose box
    // starts clear.
    m_next_block->SetValue(true);
    top->Add(m_next_block, 0, wxALL, 5);
    m_all_blocks = new wxCheckBox(this, ID_ALL_BLOCKS, _("Apply units to all blocks"));
    top->Add(m_all_blocks, 0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Set Mean Value between Cursors to:")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_value = new wxTextCtrl(this, ID_VALUE, wxT("0.0000"));
    numberfield::CheckOnFocusLoss(m_value);
    row->Add(m_value, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(row, 0, wxEXPAND);
    setupui::AddButtonRow(this, top);
    SetSizer(top);
}

void COffsetUnitsDlg::UpdateDialogData(double mean)
{
    // Only the six decimals survive in the text: a mean of 0.0000001 is shown as 0.000000 and
    // reads back as 0.
    m_value->SetValue(wxString(numtext::FormatFixed(mean, 6)));
}

void COffsetUnitsDlg::GetDialogData(double& value, bool& next_block, bool& all_blocks) const
{
    // Text that is no number gives no value, which the callers refuse (the field itself refuses
    // such text when it is left).
    if (!typednumber::Read(m_value->GetValue(), value))
        value = std::numeric_limits<double>::quiet_NaN();
    next_block = m_next_block->GetValue();
    all_blocks = m_all_blocks->GetValue();
}
