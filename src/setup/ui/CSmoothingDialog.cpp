/*
 * Edits three entries of a computed channel's parameter array: the window in m_param[3], the
 * polynomial order in m_param[1] and the smoothing type in m_param[4]. SetDialogParameters
 * converts them into control values, and GetCompChSettingsFromDialog converts them back after the
 * entries have passed TransferDataFromWindow. The order row follows the type throughout, since
 * type 0, the moving average, does not show it.
 */
#include "setup/ui/CSmoothingDialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CCompChannelSettings.h"
#include "setup/SimpleFunctionFields.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSmoothingDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CSmoothingDialog, wxDialog)
    EVT_COMBOBOX(CSmoothingDialog::ID_TYPE, CSmoothingDialog::OnSmoothTypeComboboxSelected)
wxEND_EVENT_TABLE()

CSmoothingDialog::CSmoothingDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CSmoothingDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    // The controls are made inside CreateProgramDialog through the callback. Fit has to wait until
    // they exist, and is skipped when creation fails.
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    Fit();
    return true;
}

void CSmoothingDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Four rows of two cells, filled from left to right in the order of the Add calls; the buttons
    // take the last row.
    auto* grid = new wxFlexGridSizer(4, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    // The position in this list is the number stored in m_param[4], so reordering the entries
    // would change the meaning of stored records.
    const wxString types[functionfields::SMOOTHING_TYPE_COUNT] = {
        _("Moving Average"), _("Savitsky-Golay Smooth"), _("Savitsky-Golay 1st Derivative"),
        _("Savitsky-Golay 2nd Derivative"), _("Savitsky-Golay 3rd Derivative")};
    m_type = new wxComboBox(this, ID_TYPE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            functionfields::SMOOTHING_TYPE_COUNT, types, wxCB_READONLY);
    m_order_label = new wxStaticText(this, wxID_STATIC, _("Polynomial Order"));
    // This range of 1 to 10 holds until SetDialogParameters narrows it to 2 to 6.
    m_order = new wxSpinCtrl(this, ID_ORDER, wxT("2"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 2);
    m_points = new wxSpinCtrl(this, ID_POINTS, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              functionfields::SMOOTHING_MAX_POINTS, 1);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Smoothing Type")), 0, cell, 5);
    grid->Add(m_type, 0, cell, 5);
    grid->Add(m_order_label, 0, cell, 5);
    grid->Add(m_order, 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Points on each side")), 0, cell, 5);
    grid->Add(m_points, 0, cell, 5);
    grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    grid->Add(ok, 0, cell, 5);
    SetSizer(top);
}

void CSmoothingDialog::ShowOrder(bool show)
{
    m_order->Show(show);
    m_order_label->Show(show);
    // Hidden windows take no space in a sizer, so the grid must be laid out again.
    Layout();
    Refresh();
}

void CSmoothingDialog::OnSmoothTypeComboboxSelected(wxCommandEvent&)
{
    const int type = m_type->GetSelection();
    // Lifts the order to at least 2 for the Savitzky-Golay types: picking type 3 with an order of
    // 1 gives 2, while an order of 4 stays.
    if (type > 0 && m_order->GetValue() <= 1)
        m_order->SetValue(2);
    ShowOrder(type != 0);
}

void CSmoothingDialog::SetDialogParameters(const CCompChannelSettings* record)
{
    if (!record)
        return;
    m_points->SetValue(functionfields::SmoothingPoints(record->m_param[3]));
    // The range is set before the value, so that the value is held to the new limits and not the
    // old ones.
    m_order->SetRange(2, 6);
    m_order->SetValue(functionfields::SmoothingOrder(record->m_param[1]));
    // A negative index means the stored type is not in the list. The selection is then cleared,
    // and the order row is shown because the index is not 0.
    const int type = functionfields::ListIndex(record->m_param[4], functionfields::SMOOTHING_TYPE_COUNT);
    m_type->SetSelection(type < 0 ? wxNOT_FOUND : type);
    ShowOrder(type != 0);
}

bool CSmoothingDialog::TransferDataFromWindow()
{
    // Checks the three entries together, before the base class transfer.
    const wxString refusal =
        functionfields::SmoothingRefusal(m_type->GetSelection(), m_order->GetValue(), m_points->GetValue());
    if (!refusal.empty()) {
        wxMessageBox(refusal, _("Smoothing Dialog"), wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

void CSmoothingDialog::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    record->m_param[3] = functionfields::SmoothingWindow(m_points->GetValue());
    record->m_param[1] = m_order->GetValue();
    // Without a selection the record keeps its type. m_param[2] is traced below but not written
    // here.
    if (m_type->GetSelection() >= 0)
        record->m_param[4] = m_type->GetSelection();
    WriteTraceLine(wxString::Format(
        wxT("CSmoothingDialog::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}
